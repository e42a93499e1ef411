#include "render/render_items.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "annotation/text_measure.h"
#include "images/stored_images.h"
#include "render/blur.h"
#include "render/raster.h"
#include "render/shapes.h"
#include "render/text.h"

namespace {

// Largest pasted picture resampled for one item; beyond it the picture is skipped like one that cannot be had.
constexpr uint64_t MAX_RESAMPLED_PIXELS = uint64_t{1} << 28;

// Conversions that saturate, NaN giving 0.
uint32_t to_u32(float v) {
    if (!(v > 0.0f)) return 0;
    return v >= 4294967296.0f ? UINT32_MAX : static_cast<uint32_t>(v);
}

int32_t to_i32(float v) {
    if (std::isnan(v)) return 0;
    if (v <= -2147483648.0f) return INT32_MIN;
    return v >= 2147483648.0f ? INT32_MAX : static_cast<int32_t>(v);
}

// Premultiplying and unpremultiplying are per-pixel work over the whole image; one small item on a large image
// needs them only where it draws. The working pixmap therefore starts as a plain copy, and before anything draws,
// the pixels it may touch are premultiplied. Per row one span of premultiplied pixels is kept (two areas on one
// row join into the span that holds both), so an area is never premultiplied twice and the end only has to turn
// back what was premultiplied. Pixels outside every span get what the full round trip gives them: unchanged when
// opaque, which the copy records per row, else premultiplied and turned back like the rest.
struct Span {
    uint32_t begin = 0, end = 0;
};

// Pixels [x0, x1) x [y0, y1), inside the pixmap.
struct Area {
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class Canvas {
public:
    Canvas(Pixmap straight, std::vector<uint8_t> opaque_rows)
        : pixmap(std::move(straight)), opaque_rows_(std::move(opaque_rows)), spans_(pixmap.height) {}

    // The bounds in pixmap pixels, any coordinates, clipped to the pixmap; a bound that is not a number stands
    // for the whole pixmap.
    Area clipped(double x0, double y0, double x1, double y1) const {
        const double w = pixmap.width, h = pixmap.height;
        if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1))
            return {0, 0, pixmap.width, pixmap.height};
        auto clamp = [](double v, double low, double high) { return std::clamp(v, low, high); };
        return {static_cast<uint32_t>(clamp(std::floor(x0), 0, w)), static_cast<uint32_t>(clamp(std::floor(y0), 0, h)),
                static_cast<uint32_t>(clamp(std::ceil(x1), 0, w)), static_cast<uint32_t>(clamp(std::ceil(y1), 0, h))};
    }

    // Premultiplies what of area is not premultiplied yet.
    void prepare(const Area& area) {
        if (area.x0 >= area.x1) return;
        const size_t stride = size_t{pixmap.width} * 4;
        for (uint32_t y = area.y0; y < area.y1; ++y) {
            uint8_t* row = pixmap.pixels.data() + y * stride;
            Span& span = spans_[y];
            if (span.begin >= span.end) {
                premultiply_pixels(row + size_t{area.x0} * 4, area.x1 - area.x0);
                span = {area.x0, area.x1};
                continue;
            }
            if (area.x0 < span.begin) premultiply_pixels(row + size_t{area.x0} * 4, span.begin - area.x0);
            if (area.x1 > span.end) premultiply_pixels(row + size_t{span.end} * 4, area.x1 - span.end);
            span = {std::min(span.begin, area.x0), std::max(span.end, area.x1)};
        }
    }

    // Straight alpha again everywhere, as if the whole pixmap had been premultiplied and turned back.
    RgbaBitmap finish() && {
        const size_t stride = size_t{pixmap.width} * 4;
        for (uint32_t y = 0; y < pixmap.height; ++y) {
            uint8_t* row = pixmap.pixels.data() + y * stride;
            Span span = spans_[y];
            if (span.begin >= span.end) span = {0, 0};
            unpremultiply_pixels(row + size_t{span.begin} * 4, span.end - span.begin);
            if (opaque_rows_[y]) continue;
            round_trip(row, span.begin);
            round_trip(row + size_t{span.end} * 4, pixmap.width - span.end);
        }
        return RgbaBitmap{pixmap.width, pixmap.height, std::move(pixmap.pixels)};
    }

    Pixmap pixmap;

private:
    static void round_trip(uint8_t* pixels, size_t count) {
        premultiply_pixels(pixels, count);
        unpremultiply_pixels(pixels, count);
    }

    std::vector<uint8_t> opaque_rows_;
    std::vector<Span> spans_;
};

bool row_opaque(const uint8_t* row, uint32_t width) {
    uint32_t all = 0xFFFFFFFFu;
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, row + size_t{x} * 4, 4);
        all &= pixel;
    }
    uint8_t bytes[4];
    std::memcpy(bytes, &all, 4);
    return bytes[3] == 255;
}

// The image copied as it is, and for each row whether every pixel in it is opaque; one pass over the image, each
// row checked while it is still in the cache. None where premultiplied_pixmap would give none.
std::optional<Canvas> straight_canvas(const RgbaBitmap& image) {
    if (image.width == 0 || image.height == 0 || image.width > MAX_PIXMAP_WIDTH) return std::nullopt;
    const size_t stride = size_t{image.width} * 4;
    if (image.pixels.size() != stride * image.height) return std::nullopt;
    try {
        Pixmap pixmap{image.width, image.height, {}};
        pixmap.pixels.reserve(image.pixels.size());
        std::vector<uint8_t> opaque(image.height);
        for (uint32_t y = 0; y < image.height; ++y) {
            const uint8_t* row = image.pixels.data() + y * stride;
            pixmap.pixels.insert(pixmap.pixels.end(), row, row + stride);
            opaque[y] = row_opaque(row, image.width);
        }
        return std::optional<Canvas>(std::in_place, std::move(pixmap), std::move(opaque));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// How far a stroke of width (in pixmap pixels) may reach beyond its path's points: half the width for round caps
// and joins, more for square caps and miters, which the miter limit bounds; plus a pixel of anti-aliasing.
double stroke_reach(const StrokeStyle& stroke, const Transform& t) {
    const double scale = std::max(std::fabs(t.sx), std::fabs(t.sy));
    return 0.5 * stroke.width * scale * std::max<double>(stroke.miter_limit, std::sqrt(2.0)) + 2.0;
}

// The pixels that drawing path under t can touch: its points (a cubic lies inside its control points) grown by
// reach.
Area path_area(const Canvas& canvas, const Path& path, const Transform& t, double reach) {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const PathPoint& p : path.points) {
        const double x = t.sx * p.x + t.tx, y = t.sy * p.y + t.ty;
        if (!std::isfinite(x) || !std::isfinite(y)) return canvas.clipped(NAN, NAN, NAN, NAN);
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    return canvas.clipped(x0 - reach, y0 - reach, x1 + reach, y1 + reach);
}

void stroke_on(Canvas& canvas, const Path& path, const StrokeStyle& style, const Paint& paint, const Transform& t) {
    canvas.prepare(path_area(canvas, path, t, stroke_reach(style, t)));
    stroke_path(canvas.pixmap, path, style, paint, t);
}

void fill_on(Canvas& canvas, const Path& path, const Paint& paint, const Transform& t) {
    canvas.prepare(path_area(canvas, path, t, 2.0));
    fill_path(canvas.pixmap, path, paint, t);
}

void blit(Canvas& canvas, const Pixmap& image, int64_t x, int64_t y) {
    canvas.prepare(canvas.clipped(static_cast<double>(x), static_cast<double>(y), static_cast<double>(x) + image.width,
                                  static_cast<double>(y) + image.height));
    draw_pixmap(canvas.pixmap, image, x, y);
}

Paint solid(Color color) { return Paint{color}; }

StrokeStyle default_stroke(float width) {
    return StrokeStyle{std::fmax(width, 0.5f), LineCap::Round, LineJoin::Round, 4.0f};
}

// The normalised rectangle with its max corner at least 0.1 beyond the min corner on each axis.
Box drawable_box(const Box& rect) {
    Box box{std::fmin(rect.x0, rect.x1), std::fmin(rect.y0, rect.y1), std::fmax(rect.x0, rect.x1),
            std::fmax(rect.y0, rect.y1)};
    box.x1 = std::fmax(box.x1, box.x0 + 0.1f);
    box.y1 = std::fmax(box.y1, box.y0 + 0.1f);
    return box;
}

std::optional<Path> box_path(const Box& box) {
    Path path;
    path.move_to({box.x0, box.y0});
    path.line_to({box.x1, box.y0});
    path.line_to({box.x1, box.y1});
    path.line_to({box.x0, box.y1});
    path.close();
    return finished_path(std::move(path));
}

template <size_t N>
std::optional<Path> polygon_path(const std::array<Point, N>& points) {
    Path path;
    path.move_to({points[0].x, points[0].y});
    for (size_t i = 1; i < N; ++i) path.line_to({points[i].x, points[i].y});
    path.close();
    return finished_path(std::move(path));
}

void blur_item(Canvas& canvas, const Blur& blur, float scale) {
    Pixmap& pixmap = canvas.pixmap;
    const float w = static_cast<float>(pixmap.width), h = static_cast<float>(pixmap.height);
    auto clamped = [](float v, float high) { return !(v > 0.0f) ? 0.0f : std::fmin(v, high); };
    const float x0 = clamped(std::floor(std::fmin(blur.rect.x0, blur.rect.x1) * scale), w);
    const float y0 = clamped(std::floor(std::fmin(blur.rect.y0, blur.rect.y1) * scale), h);
    const float x1 = clamped(std::ceil(std::fmax(blur.rect.x0, blur.rect.x1) * scale), w);
    const float y1 = clamped(std::ceil(std::fmax(blur.rect.y0, blur.rect.y1) * scale), h);
    if (!(x0 < x1 && y0 < y1)) return;
    const uint32_t radius = to_u32(std::fmax(std::round(blur.strength * scale), 1.0f));
    // The blur reads and writes only inside its rectangle, so that is all it needs premultiplied.
    canvas.prepare({to_u32(x0), to_u32(y0), to_u32(x1), to_u32(y1)});
    blur_region(pixmap.pixels, pixmap.width, to_u32(x0), to_u32(y0), to_u32(x1) - to_u32(x0), to_u32(y1) - to_u32(y0),
                radius);
}

// Only the part of a text box that lands on the canvas is rasterised: a long text on a thumbnail costs the
// thumbnail's pixels, not the text's.
void draw_text_box(Canvas& canvas, std::string_view text, float size, Color color, const TextStyle& style, Point pos,
                   float scale) {
    const TextPart whole = text_box_pixels(text, size, style, scale);
    const int64_t bx = to_i32(std::round(pos.x * scale)), by = to_i32(std::round(pos.y * scale));
    const int64_t x0 = std::max<int64_t>(0, -bx), y0 = std::max<int64_t>(0, -by);
    const int64_t x1 = std::min<int64_t>(whole.width, int64_t{canvas.pixmap.width} - bx);
    const int64_t y1 = std::min<int64_t>(whole.height, int64_t{canvas.pixmap.height} - by);
    if (x1 <= x0 || y1 <= y0) return;
    const TextPart part{x0, y0, static_cast<uint32_t>(x1 - x0), static_cast<uint32_t>(y1 - y0)};
    const RgbaBitmap pixels = rasterize_text_part(text, size, color, style, scale, part);
    std::optional<Pixmap> image = premultiplied_pixmap(pixels);
    if (!image || pixels.width != part.width) return;  // a part too large comes back as one transparent pixel
    blit(canvas, *image, bx + x0, by + y0);
}

void draw_pen(Canvas& canvas, const Pen& pen, const Item& item, const Transform& t) {
    if (pen.points.empty()) return;
    Path path;
    path.move_to({pen.points[0].x, pen.points[0].y});
    for (size_t i = 1; i < pen.points.size(); ++i) path.line_to({pen.points[i].x, pen.points[i].y});
    // One point: a tiny segment, so that the caps make a dot.
    if (pen.points.size() == 1) path.line_to({pen.points[0].x + 0.01f, pen.points[0].y});
    const std::optional<Path> finished = finished_path(std::move(path));
    if (!finished) return;
    StrokeStyle stroke = default_stroke(item.width);
    Paint paint = solid(item.color);
    if (pen.marker) {
        stroke.cap = LineCap::Square;
        paint.blend = BlendMode::Multiply;
    }
    stroke_on(canvas, *finished, stroke, paint, t);
}

void draw_arrow(Canvas& canvas, const Arrow& arrow, const Item& item, const Transform& t) {
    const ArrowShape shape = arrow_shape(arrow.a, arrow.b, item.width);
    Path shaft;
    shaft.move_to({shape.shaft_from.x, shape.shaft_from.y});
    shaft.line_to({shape.shaft_to.x, shape.shaft_to.y});
    if (auto path = finished_path(std::move(shaft)))
        stroke_on(canvas, *path, default_stroke(item.width), solid(item.color), t);
    if (auto head = polygon_path(shape.head)) {
        fill_on(canvas, *head, solid(item.color), t);
        const StrokeStyle outline{std::fmax(0.5f * item.width, 1.0f), LineCap::Butt, LineJoin::Round, 4.0f};
        stroke_on(canvas, *head, outline, solid(item.color), t);
    }
}

void draw_rect(Canvas& canvas, const Rect& rect, const Item& item, const Transform& t) {
    const Box normal{std::fmin(rect.rect.x0, rect.rect.x1), std::fmin(rect.rect.y0, rect.rect.y1),
                     std::fmax(rect.rect.x0, rect.rect.x1), std::fmax(rect.rect.y0, rect.rect.y1)};
    std::optional<Path> path;
    const float radius = rect.rounded ? rect_corner_radius(rect.rect, item.width) : 0.0f;
    if (rect.rounded && radius > 0.5f) {
        path = rounded_rect_path(normal.x0, normal.y0, normal.x1, normal.y1, radius);
    } else {
        path = box_path(drawable_box(rect.rect));
    }
    if (!path) return;
    const StrokeStyle stroke{std::fmax(item.width, 0.5f), LineCap::Round,
                             rect.rounded ? LineJoin::Round : LineJoin::Miter, 4.0f};
    stroke_on(canvas, *path, stroke, solid(item.color), t);
}

void draw_callout(Canvas& canvas, const Callout& callout, const Item& item, float scale) {
    const BoxSize size = text_box_size(callout.text, callout.size, true, measure_text);
    const Point box_max{callout.pos.x + size.width, callout.pos.y + size.height};
    if (auto tail = callout_geometry(callout.pos, box_max, callout.tip, callout.size)) {
        const Transform t = scale_transform(scale);
        if (auto stem = polygon_path(tail->stem)) fill_on(canvas, *stem, solid(item.color), t);
        if (auto head = polygon_path(tail->head)) fill_on(canvas, *head, solid(item.color), t);
    }
    draw_text_box(canvas, callout.text, callout.size, callout_text_color(item.color),
                  TextStyle{TextStyle::Filled, item.color}, callout.pos, scale);
}

// [low, high) of a crop axis in picture pixels, at least one pixel wide.
std::pair<uint32_t, uint32_t> crop_span(float a, float b, uint32_t size) {
    const uint32_t low = std::min(to_u32(std::round(std::fmin(a, b))), size - 1);
    const uint32_t high = std::clamp(to_u32(std::round(std::fmax(a, b))), low + 1, size);
    return {low, high};
}

void draw_image(Canvas& canvas, const Image& item, float scale) {
    const SharedBitmap picture = load_stored_image(item.src);
    if (!picture || picture->width == 0 || picture->height == 0) return;
    const auto [x0, x1] = crop_span(item.crop.x0, item.crop.x1, picture->width);
    const auto [y0, y1] = crop_span(item.crop.y0, item.crop.y1, picture->height);
    const uint32_t cw = x1 - x0, ch = y1 - y0;
    RgbaBitmap cut{cw, ch, std::vector<uint8_t>(size_t{cw} * ch * 4)};
    for (uint32_t row = 0; row < ch; ++row) {
        const uint8_t* from = picture->pixels.data() + ((size_t{y0} + row) * picture->width + x0) * 4;
        std::copy(from, from + size_t{cw} * 4, cut.pixels.data() + size_t{row} * cw * 4);
    }
    const uint32_t dw = std::max(
        to_u32(std::round((std::fmax(item.rect.x0, item.rect.x1) - std::fmin(item.rect.x0, item.rect.x1)) * scale)),
        1u);
    const uint32_t dh = std::max(
        to_u32(std::round((std::fmax(item.rect.y0, item.rect.y1) - std::fmin(item.rect.y0, item.rect.y1)) * scale)),
        1u);
    if (dw != cw || dh != ch) {
        if (uint64_t{dw} * dh > MAX_RESAMPLED_PIXELS || dw > MAX_PIXMAP_WIDTH) return;
        RgbaBitmap resized{dw, dh, std::vector<uint8_t>(size_t{dw} * dh * 4, 0)};
        // Straight alpha: with the alpha channel named, the resizer weights colours by alpha, so the colour of
        // invisible pixels does not bleed into visible ones. The ints hold: both sizes are bounded above.
        const int ok = stbir_resize_uint8_generic(
            cut.pixels.data(), static_cast<int>(cw), static_cast<int>(ch), static_cast<int>(cw * 4),
            resized.pixels.data(), static_cast<int>(dw), static_cast<int>(dh), static_cast<int>(dw * 4), 4, 3, 0,
            STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr);
        if (!ok) return;
        cut = std::move(resized);
    }
    const std::optional<Pixmap> image = premultiplied_pixmap(cut);
    if (!image) return;
    const float left = std::fmin(item.rect.x0, item.rect.x1) * scale,
                top = std::fmin(item.rect.y0, item.rect.y1) * scale;
    blit(canvas, *image, to_i32(std::round(left)), to_i32(std::round(top)));
}

void draw_item(Canvas& canvas, const Item& item, float scale) {
    const Transform t = scale_transform(scale);
    std::visit(
        [&](const auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, Pen>) {
                draw_pen(canvas, kind, item, t);
            } else if constexpr (std::is_same_v<K, Arrow>) {
                draw_arrow(canvas, kind, item, t);
            } else if constexpr (std::is_same_v<K, Rect>) {
                draw_rect(canvas, kind, item, t);
            } else if constexpr (std::is_same_v<K, Ellipse>) {
                const Box box = drawable_box(kind.rect);
                if (auto path = oval_path(box.x0, box.y0, box.x1, box.y1)) {
                    stroke_on(canvas, *path, default_stroke(item.width), solid(item.color), t);
                }
            } else if constexpr (std::is_same_v<K, Cover>) {
                if (auto path = box_path(drawable_box(kind.rect))) fill_on(canvas, *path, Paint{item.color, false}, t);
            } else if constexpr (std::is_same_v<K, Blur>) {
                // Done before everything else.
            } else if constexpr (std::is_same_v<K, Text>) {
                if (is_blank_text(kind.text)) return;
                const TextStyle style{kind.boxed ? TextStyle::Boxed : TextStyle::Plain, {}};
                draw_text_box(canvas, kind.text, kind.size, item.color, style, kind.pos, scale);
            } else if constexpr (std::is_same_v<K, Callout>) {
                draw_callout(canvas, kind, item, scale);
            } else if constexpr (std::is_same_v<K, Image>) {
                draw_image(canvas, kind, scale);
            } else {
                static_assert(sizeof(K) == 0, "every kind is drawn");
            }
        },
        item.kind);
}

}  // namespace

RgbaBitmap render_items(const RgbaBitmap& image, std::span<const Item> items, float scale) {
    if (items.empty()) return image;
    std::optional<Canvas> canvas = straight_canvas(image);
    if (!canvas) return image;
    for (const Item& item : items) {
        if (const auto* blur = std::get_if<Blur>(&item.kind)) blur_item(*canvas, *blur, scale);
    }
    for (const Item& item : items) {
        try {
            draw_item(*canvas, item, scale);
        } catch (const std::bad_alloc&) {
            // An item too large for the memory left is skipped like one that cannot be drawn.
        }
    }
    return std::move(*canvas).finish();
}
