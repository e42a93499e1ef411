#include "app/canvas_previews.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "annotation/text_measure.h"
#include "images/stored_images.h"
#include "render/blur.h"
#include "render/raster.h"
#include "render/text.h"

namespace {

uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
    uint64_t v0 = 0x736f6d6570736575ULL, v1 = 0x646f72616e646f6dULL, v2 = 0x6c7967656e657261ULL,
             v3 = 0x7465646279746573ULL;
    void round() {
        v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
        v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
        v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
        v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
    }
};

// The bytes of one fingerprint, little-endian.
struct Bytes {
    std::vector<uint8_t> data;
    void byte(uint8_t b) { data.push_back(b); }
    void text(std::string_view s) { data.insert(data.end(), s.begin(), s.end()); }
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
    void color(Color c) {
        u64(4);
        byte(c.r), byte(c.g), byte(c.b), byte(c.a);
    }
};

// A whole number saturated to 32 bits, NaN as 0.
int32_t saturated_i32(float r) {
    if (std::isnan(r)) return 0;
    if (r <= -2147483648.0f) return INT32_MIN;
    if (r >= 2147483648.0f) return INT32_MAX;
    return static_cast<int32_t>(r);
}

// The pixel edge of a blur: outward to whole pixels and into [0, limit].
uint32_t pixel_edge(float v, uint32_t limit) {
    if (!(v > 0.0f)) return 0;
    return v >= static_cast<float>(limit) ? limit : static_cast<uint32_t>(v);
}

std::optional<RgbaBitmap> allocated(uint32_t width, uint32_t height) {
    try {
        RgbaBitmap bitmap;
        bitmap.width = width;
        bitmap.height = height;
        bitmap.pixels.assign(size_t{width} * height * 4, 0);
        return bitmap;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// Straight alpha, weighted by alpha in the resizer, so invisible pixels do not bleed colour into visible ones.
std::optional<RgbaBitmap> reduced(const RgbaBitmap& image) {
    const auto [w, h] = bounded_preview_size(image.width, image.height);
    if (w == image.width && h == image.height) return std::nullopt;
    std::optional<RgbaBitmap> out = allocated(w, h);
    if (!out) return std::nullopt;
    const int ok = stbir_resize_uint8_generic(
        image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height),
        static_cast<int>(image.width * 4), out->pixels.data(), static_cast<int>(w), static_cast<int>(h),
        static_cast<int>(w * 4), 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
    if (!ok) return std::nullopt;
    return out;
}

// A picture bounded to MAX_PREVIEW_SIDE; none when it is too large and cannot be reduced.
std::optional<RgbaBitmap> bounded(RgbaBitmap image) {
    if (image.width <= MAX_PREVIEW_SIDE && image.height <= MAX_PREVIEW_SIDE) return image;
    return reduced(image);
}

std::optional<PreviewImage> text_preview(std::string_view text, float size, Color color, const TextStyle& style,
                                         Point pos) {
    const BoxSize box = text_box_size(text, size, style.box != TextStyle::Plain, measure_text);
    const float full_w = std::ceil(box.width), full_h = std::ceil(box.height);
    if (!(full_w >= 1.0f && full_h >= 1.0f)) return std::nullopt;
    // A box beyond a texture's side is drawn at a smaller scale rather than not at all.
    float scale = 1.0f;
    const float longest = std::fmax(full_w, full_h);
    if (longest > static_cast<float>(MAX_PREVIEW_SIDE)) {
        scale = static_cast<float>(MAX_PREVIEW_SIDE) / longest;
        while (std::ceil(box.width * scale) > MAX_PREVIEW_SIDE || std::ceil(box.height * scale) > MAX_PREVIEW_SIDE)
            scale *= 0.999f;
    }
    try {
        RgbaBitmap pixels = rasterize_text(text, size, color, style, scale);
        if (pixels.width == 0 || pixels.height == 0) return std::nullopt;
        const float w = scale < 1.0f ? full_w : static_cast<float>(pixels.width);
        const float h = scale < 1.0f ? full_h : static_cast<float>(pixels.height);
        return PreviewImage{std::move(pixels), FRect{pos.x, pos.y, pos.x + w, pos.y + h}};
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// The blur exactly as the export makes it at scale 1: the cut premultiplied, blurred, and back to straight alpha.
std::optional<PreviewImage> blur_preview(const Blur& blur, const RgbaBitmap& base) {
    const std::optional<BlurCut> cut = blur_cut(blur.rect, base.width, base.height);
    if (!cut) return std::nullopt;
    const uint32_t w = cut->x1 - cut->x0, h = cut->y1 - cut->y0;
    try {
        RgbaBitmap part;
        part.width = w;
        part.height = h;
        part.pixels.resize(size_t{w} * h * 4);
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* from = base.pixels.data() + ((size_t{cut->y0} + y) * base.width + cut->x0) * 4;
            std::memcpy(part.pixels.data() + size_t{y} * w * 4, from, size_t{w} * 4);
        }
        std::optional<Pixmap> pixmap = premultiplied_pixmap(part);
        if (!pixmap) return std::nullopt;
        part = {};
        const float r = std::fmax(std::round(blur.strength), 1.0f);
        const uint32_t radius = r >= 4294967296.0f ? UINT32_MAX : static_cast<uint32_t>(r);
        blur_region(pixmap->pixels, w, 0, 0, w, h, radius);
        std::optional<RgbaBitmap> pixels = bounded(unpremultiply_to_image(std::move(*pixmap)));
        if (!pixels) return std::nullopt;
        const FRect rect{float(cut->x0), float(cut->y0), float(cut->x0 + w), float(cut->y0 + h)};
        return PreviewImage{std::move(*pixels), rect};
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<PreviewImage> image_preview(const Image& image) {
    const SharedBitmap stored = load_stored_image(image.src);
    if (!stored || stored->width == 0 || stored->height == 0) return std::nullopt;
    const FRect rect{0.0f, 0.0f, float(stored->width), float(stored->height)};
    if (stored->width <= MAX_PREVIEW_SIDE && stored->height <= MAX_PREVIEW_SIDE) {
        try {
            return PreviewImage{*stored, rect};
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
    }
    std::optional<RgbaBitmap> pixels = reduced(*stored);
    if (!pixels) return std::nullopt;
    return PreviewImage{std::move(*pixels), rect};
}

}  // namespace

uint64_t siphash13(std::span<const uint8_t> bytes) { return siphash(bytes, 0, 0, 1, 3); }

uint64_t siphash(std::span<const uint8_t> bytes, uint64_t k0, uint64_t k1, int compression_rounds, int final_rounds) {
    SipState s;
    s.v0 ^= k0, s.v1 ^= k1, s.v2 ^= k0, s.v3 ^= k1;
    auto rounds = [&s](int n) {
        for (int i = 0; i < n; ++i) s.round();
    };
    const size_t n = bytes.size();
    const size_t whole = n & ~size_t{7};
    auto word_at = [&](size_t i) {
        uint64_t m = 0;
        for (int b = 0; b < 8; ++b) m |= uint64_t{bytes[i + b]} << (8 * b);
        return m;
    };
    for (size_t i = 0; i < whole; i += 8) {
        const uint64_t m = word_at(i);
        s.v3 ^= m;
        rounds(compression_rounds);
        s.v0 ^= m;
    }
    uint64_t last = uint64_t{n & 0xff} << 56;
    for (size_t i = whole; i < n; ++i) last |= uint64_t{bytes[i]} << (8 * (i - whole));
    s.v3 ^= last;
    rounds(compression_rounds);
    s.v0 ^= last;
    s.v2 ^= 0xff;
    rounds(final_rounds);
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::optional<uint64_t> preview_fingerprint(const Item& item) {
    Bytes b;
    if (const auto* blur = std::get_if<Blur>(&item.kind)) {
        // The edges as the cut takes them (outward to whole pixels), so a change that moves the cut always
        // changes the fingerprint and one that does not never rebuilds.
        const Box& r = blur->rect;
        b.u64(4);
        for (float v : {std::floor(std::fmin(r.x0, r.x1)), std::floor(std::fmin(r.y0, r.y1)),
                        std::ceil(std::fmax(r.x0, r.x1)), std::ceil(std::fmax(r.y0, r.y1))})
            b.u32(static_cast<uint32_t>(saturated_i32(v)));
        b.f32(blur->strength);
    } else if (const auto* text = std::get_if<Text>(&item.kind)) {
        b.text(text->text);
        b.byte(0xFF);
        b.f32(text->size);
        b.byte(text->boxed ? 1 : 0);
        b.color(item.color);
    } else if (const auto* callout = std::get_if<Callout>(&item.kind)) {
        b.text("callout");
        b.byte(0xFF);
        b.text(callout->text);
        b.byte(0xFF);
        b.f32(callout->size);
        b.color(item.color);
    } else if (const auto* image = std::get_if<Image>(&item.kind)) {
        b.text("image");
        b.byte(0xFF);
        b.text(image->src);
        b.byte(0xFF);
    } else {
        return std::nullopt;
    }
    return siphash13(b.data);
}

std::optional<BlurCut> blur_cut(const Box& rect, uint32_t image_width, uint32_t image_height) {
    BlurCut cut;
    cut.x0 = pixel_edge(std::floor(std::fmin(rect.x0, rect.x1)), image_width);
    cut.x1 = pixel_edge(std::ceil(std::fmax(rect.x0, rect.x1)), image_width);
    cut.y0 = pixel_edge(std::floor(std::fmin(rect.y0, rect.y1)), image_height);
    cut.y1 = pixel_edge(std::ceil(std::fmax(rect.y0, rect.y1)), image_height);
    if (cut.x1 <= cut.x0 || cut.y1 <= cut.y0) return std::nullopt;
    return cut;
}

std::pair<uint32_t, uint32_t> bounded_preview_size(uint32_t width, uint32_t height) {
    const uint32_t longest = std::max(width, height);
    if (longest <= MAX_PREVIEW_SIDE) return {width, height};
    const double k = static_cast<double>(MAX_PREVIEW_SIDE) / longest;
    auto side = [k](uint32_t v) { return std::max<uint32_t>(1, static_cast<uint32_t>(std::floor(v * k))); };
    return {side(width), side(height)};
}

std::optional<PreviewImage> build_preview_image(const Item& item, const RgbaBitmap& base) {
    if (const auto* blur = std::get_if<Blur>(&item.kind)) return blur_preview(*blur, base);
    if (const auto* text = std::get_if<Text>(&item.kind))
        return text_preview(text->text, text->size, item.color,
                            TextStyle{text->boxed ? TextStyle::Boxed : TextStyle::Plain, {}}, text->pos);
    if (const auto* callout = std::get_if<Callout>(&item.kind))
        return text_preview(callout->text, callout->size, callout_text_color(item.color),
                            TextStyle{TextStyle::Filled, item.color}, callout->pos);
    if (const auto* image = std::get_if<Image>(&item.kind)) return image_preview(*image);
    return std::nullopt;
}

void build_previews(App& app, AppContext& ctx) {
    if (!app.document) return;
    Document& doc = *app.document;
    // Kept between frames: the per-frame check allocates nothing once it has seen the longest item list.
    thread_local std::unordered_set<uint64_t> ids;
    ids.clear();
    for (const Item& item : doc.items) ids.insert(item.id);
    std::erase_if(doc.previews, [&](const auto& entry) {
        return entry.first != EDITOR_FONT_TEXTURE_ID && !ids.contains(entry.first);
    });
    int budget = PREVIEW_BUDGET;
    for (const Item& item : doc.items) {
        const std::optional<uint64_t> fingerprint = preview_fingerprint(item);
        if (!fingerprint || app.editing == item.id) continue;
        const auto cached = doc.previews.find(item.id);
        if (cached != doc.previews.end() && cached->second.fingerprint == *fingerprint) continue;
        if (budget == 0) {
            ctx.repaint();
            break;
        }
        --budget;
        if (!doc.image) continue;
        std::optional<PreviewImage> built = build_preview_image(item, *doc.image);
        if (!built) continue;
        OwnedTexture texture = ctx.upload_texture("item-" + std::to_string(item.id), built->pixels, true);
        if (!texture) continue;
        doc.previews[item.id] = PreviewEntry{*fingerprint, std::move(texture), built->rect};
    }
}
