#include "render/render_items.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <new>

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

void blur_item(Pixmap& pixmap, const Blur& blur, float scale) {
    const float w = static_cast<float>(pixmap.width), h = static_cast<float>(pixmap.height);
    auto clamped = [](float v, float high) { return !(v > 0.0f) ? 0.0f : std::fmin(v, high); };
    const float x0 = clamped(std::floor(std::fmin(blur.rect.x0, blur.rect.x1) * scale), w);
    const float y0 = clamped(std::floor(std::fmin(blur.rect.y0, blur.rect.y1) * scale), h);
    const float x1 = clamped(std::ceil(std::fmax(blur.rect.x0, blur.rect.x1) * scale), w);
    const float y1 = clamped(std::ceil(std::fmax(blur.rect.y0, blur.rect.y1) * scale), h);
    if (!(x0 < x1 && y0 < y1)) return;
    const uint32_t radius = to_u32(std::fmax(std::round(blur.strength * scale), 1.0f));
    blur_region(pixmap.pixels, pixmap.width, to_u32(x0), to_u32(y0), to_u32(x1) - to_u32(x0), to_u32(y1) - to_u32(y0),
                radius);
}

void draw_box_image(Pixmap& pixmap, const RgbaBitmap& box, Point pos, float scale) {
    if (box.width == 0 || box.height == 0) return;
    std::optional<Pixmap> image = premultiplied_pixmap(box);
    if (!image) return;
    draw_pixmap(pixmap, *image, to_i32(std::round(pos.x * scale)), to_i32(std::round(pos.y * scale)));
}

void draw_pen(Pixmap& pixmap, const Pen& pen, const Item& item, const Transform& t) {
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
    stroke_path(pixmap, *finished, stroke, paint, t);
}

void draw_arrow(Pixmap& pixmap, const Arrow& arrow, const Item& item, const Transform& t) {
    const ArrowShape shape = arrow_shape(arrow.a, arrow.b, item.width);
    Path shaft;
    shaft.move_to({shape.shaft_from.x, shape.shaft_from.y});
    shaft.line_to({shape.shaft_to.x, shape.shaft_to.y});
    if (auto path = finished_path(std::move(shaft)))
        stroke_path(pixmap, *path, default_stroke(item.width), solid(item.color), t);
    if (auto head = polygon_path(shape.head)) {
        fill_path(pixmap, *head, solid(item.color), t);
        const StrokeStyle outline{std::fmax(0.5f * item.width, 1.0f), LineCap::Butt, LineJoin::Round, 4.0f};
        stroke_path(pixmap, *head, outline, solid(item.color), t);
    }
}

void draw_rect(Pixmap& pixmap, const Rect& rect, const Item& item, const Transform& t) {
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
    stroke_path(pixmap, *path, stroke, solid(item.color), t);
}

void draw_callout(Pixmap& pixmap, const Callout& callout, const Item& item, float scale) {
    const BoxSize size = text_box_size(callout.text, callout.size, true, measure_text);
    const Point box_max{callout.pos.x + size.width, callout.pos.y + size.height};
    if (auto tail = callout_geometry(callout.pos, box_max, callout.tip, callout.size)) {
        const Transform t = scale_transform(scale);
        if (auto stem = polygon_path(tail->stem)) fill_path(pixmap, *stem, solid(item.color), t);
        if (auto head = polygon_path(tail->head)) fill_path(pixmap, *head, solid(item.color), t);
    }
    const RgbaBitmap box = rasterize_text(callout.text, callout.size, callout_text_color(item.color),
                                          TextStyle{TextStyle::Filled, item.color}, scale);
    draw_box_image(pixmap, box, callout.pos, scale);
}

// [low, high) of a crop axis in picture pixels, at least one pixel wide.
std::pair<uint32_t, uint32_t> crop_span(float a, float b, uint32_t size) {
    const uint32_t low = std::min(to_u32(std::round(std::fmin(a, b))), size - 1);
    const uint32_t high = std::clamp(to_u32(std::round(std::fmax(a, b))), low + 1, size);
    return {low, high};
}

void draw_image(Pixmap& pixmap, const Image& item, float scale) {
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
    draw_pixmap(pixmap, *image, to_i32(std::round(left)), to_i32(std::round(top)));
}

void draw_item(Pixmap& pixmap, const Item& item, float scale) {
    const Transform t = scale_transform(scale);
    std::visit(
        [&](const auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, Pen>) {
                draw_pen(pixmap, kind, item, t);
            } else if constexpr (std::is_same_v<K, Arrow>) {
                draw_arrow(pixmap, kind, item, t);
            } else if constexpr (std::is_same_v<K, Rect>) {
                draw_rect(pixmap, kind, item, t);
            } else if constexpr (std::is_same_v<K, Ellipse>) {
                const Box box = drawable_box(kind.rect);
                if (auto path = oval_path(box.x0, box.y0, box.x1, box.y1)) {
                    stroke_path(pixmap, *path, default_stroke(item.width), solid(item.color), t);
                }
            } else if constexpr (std::is_same_v<K, Cover>) {
                if (auto path = box_path(drawable_box(kind.rect)))
                    fill_path(pixmap, *path, Paint{item.color, false}, t);
            } else if constexpr (std::is_same_v<K, Blur>) {
                // Done before everything else.
            } else if constexpr (std::is_same_v<K, Text>) {
                if (is_blank_text(kind.text)) return;
                const TextStyle style{kind.boxed ? TextStyle::Boxed : TextStyle::Plain, {}};
                draw_box_image(pixmap, rasterize_text(kind.text, kind.size, item.color, style, scale), kind.pos, scale);
            } else if constexpr (std::is_same_v<K, Callout>) {
                draw_callout(pixmap, kind, item, scale);
            } else if constexpr (std::is_same_v<K, Image>) {
                draw_image(pixmap, kind, scale);
            } else {
                static_assert(sizeof(K) == 0, "every kind is drawn");
            }
        },
        item.kind);
}

}  // namespace

RgbaBitmap render_items(const RgbaBitmap& image, std::span<const Item> items, float scale) {
    if (items.empty()) return image;
    std::optional<Pixmap> pixmap = premultiplied_pixmap(image);
    if (!pixmap) return image;
    for (const Item& item : items) {
        if (const auto* blur = std::get_if<Blur>(&item.kind)) blur_item(*pixmap, *blur, scale);
    }
    for (const Item& item : items) {
        try {
            draw_item(*pixmap, item, scale);
        } catch (const std::bad_alloc&) {
            // An item too large for the memory left is skipped like one that cannot be drawn.
        }
    }
    return unpremultiply_to_image(std::move(*pixmap));
}
