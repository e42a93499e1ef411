/*
 * Turns Blur, Text, Callout and Image items into textures and keeps Document.previews in step with
 * the document. Once per frame build_previews fingerprints the items that have a preview, compares
 * the result with the stored entry, and builds and uploads what is stale. Texts and images are
 * built on the spot, while blurs go to a detached worker when the host offers one and are
 * collected in a later frame. Worker and GUI thread share a PreviewJob and a RepaintLine, each
 * guarded by its own mutex; the rest of CanvasCache is touched without a lock and belongs to the
 * thread that calls build_previews.
 */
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

// b must lie in 1 to 63: with 0 the right shift would be by 64 bits, which is undefined.
uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// The four state words of SipHash with the algorithm's starting constants; siphash() mixes the
// keys into them before the first round.
struct SipState {
    uint64_t v0 = 0x736f6d6570736575ULL, v1 = 0x646f72616e646f6dULL, v2 = 0x6c7967656e657261ULL,
             v3 = 0x7465646279746573ULL;
    // The comma operators run left to right, so each step sees the result of the one before it.
    // Reordering them gives a different hash.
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
    // Writes no length. Callers put a 0xFF byte after the text, which cannot occur in valid UTF-8,
    // so the end of a string never blends into the field that follows.
    void text(std::string_view s) { data.insert(data.end(), s.begin(), s.end()); }
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
    void color(Color c) {
        // The number of components goes in front as 64 bits, so a colour takes 12 bytes.
        u64(4);
        byte(c.r), byte(c.g), byte(c.b), byte(c.a);
    }
};

// A whole number saturated to 32 bits, NaN as 0.
int32_t saturated_i32(float r) {
    // Tested first because a NaN fails both comparisons below and would reach the cast, where it
    // is undefined.
    if (std::isnan(r)) return 0;
    if (r <= -2147483648.0f) return INT32_MIN;
    // INT32_MAX itself has no exact float, so the limit is 2^31, the first value that no longer
    // fits.
    if (r >= 2147483648.0f) return INT32_MAX;
    return static_cast<int32_t>(r);
}

// The pixel edge of a blur: outward to whole pixels and into [0, limit].
uint32_t pixel_edge(float v, uint32_t limit) {
    // Written as a negation so that NaN gives 0 as well. The caller has already applied floor or
    // ceil, so the cast below loses nothing. With a limit of 100, -3 becomes 0 and 250 becomes
    // 100.
    if (!(v > 0.0f)) return 0;
    return v >= static_cast<float>(limit) ? limit : static_cast<uint32_t>(v);
}

// A zeroed bitmap, or none when memory runs out, so that a huge picture costs its preview and not
// the program.
std::optional<RgbaBitmap> allocated(uint32_t width, uint32_t height) {
    try {
        RgbaBitmap bitmap;
        bitmap.width = width;
        bitmap.height = height;
        // Widened before multiplying: 40000 × 40000 × 4 is 6.4 billion bytes, more than 32 bits
        // hold.
        bitmap.pixels.assign(size_t{width} * height * 4, 0);
        return bitmap;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// Straight alpha, weighted by alpha in the resizer, so invisible pixels do not bleed colour into visible ones.
std::optional<RgbaBitmap> reduced(const RgbaBitmap& image) {
    const auto [w, h] = bounded_preview_size(image.width, image.height);
    // None here means nothing to reduce, not a failure. Both callers check the sides first and
    // call only for a picture that is too large.
    if (w == image.width && h == image.height) return std::nullopt;
    std::optional<RgbaBitmap> out = allocated(w, h);
    if (!out) return std::nullopt;
    // 4 channels with alpha at index 3; flags of 0 tell the resizer that the colours are not
    // premultiplied. The linear colour space averages the byte values as they are stored.
    const int ok = stbir_resize_uint8_generic(
        image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height),
        static_cast<int>(image.width * 4), out->pixels.data(), static_cast<int>(w), static_cast<int>(h),
        static_cast<int>(w * 4), 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
    if (!ok) return std::nullopt;
    return out;
}

// A picture bounded to MAX_PREVIEW_SIDE; none when it is too large and cannot be reduced.
std::optional<RgbaBitmap> bounded(RgbaBitmap image) {
    // A picture that fits is handed on without copying its pixels.
    if (image.width <= MAX_PREVIEW_SIDE && image.height <= MAX_PREVIEW_SIDE) return image;
    return reduced(image);
}

std::optional<PreviewImage> text_preview(std::string_view text, float size, Color color, const TextStyle& style,
                                         Point pos) {
    // Every style but Plain has padding around the text, so the box must be measured with it to
    // agree with what is drawn.
    const BoxSize box = text_box_size(text, size, style.box != TextStyle::Plain, measure_text);
    const float full_w = std::ceil(box.width), full_h = std::ceil(box.height);
    // The negated test also turns away NaN sizes, which a plain "less than 1" would let through.
    if (!(full_w >= 1.0f && full_h >= 1.0f)) return std::nullopt;
    // A box beyond a texture's side is drawn at a smaller scale rather than not at all.
    float scale = 1.0f;
    const float longest = std::fmax(full_w, full_h);
    if (longest > static_cast<float>(MAX_PREVIEW_SIDE)) {
        // A box of 8192 × 100 gets scale 0.5 and a texture about 4096 × 50. Float rounding can
        // still push a side to 4097 after ceil, so the loop shrinks the scale by a thousandth
        // until both sides fit.
        scale = static_cast<float>(MAX_PREVIEW_SIDE) / longest;
        while (std::ceil(box.width * scale) > MAX_PREVIEW_SIDE || std::ceil(box.height * scale) > MAX_PREVIEW_SIDE)
            scale *= 0.999f;
    }
    try {
        RgbaBitmap pixels = rasterize_text(text, size, color, style, scale);
        if (pixels.width == 0 || pixels.height == 0) return std::nullopt;
        // A picture drawn at a smaller scale still claims the full box and is stretched back over
        // it. At scale 1 the rectangle takes the bitmap's own size, so one texel covers one image
        // pixel.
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
    // Cannot wrap around: blur_cut returns only cuts whose far edges lie beyond the near ones.
    const uint32_t w = cut->x1 - cut->x0, h = cut->y1 - cut->y0;
    try {
        // Cut straight into the pixmap and premultiplied there: one copy of the pixels rather than two.
        std::optional<Pixmap> pixmap = new_pixmap(w, h);
        if (!pixmap) return std::nullopt;
        for (uint32_t y = 0; y < h; ++y) {
            // Rows are base.width pixels apart in the source but w apart in the pixmap. In a base
            // 100 wide, a cut from (10, 5) starts at byte (5 × 100 + 10) × 4 = 2040.
            const uint8_t* from = base.pixels.data() + ((size_t{cut->y0} + y) * base.width + cut->x0) * 4;
            std::memcpy(pixmap->pixels.data() + size_t{y} * w * 4, from, size_t{w} * 4);
        }
        // Has to come before the blur: averaging straight alpha would mix the hidden colour of
        // transparent pixels into their neighbours.
        premultiply_pixels(pixmap->pixels.data(), size_t{w} * h);
        // The radius is a whole number of at least 1. fmax returns its other argument for NaN, so
        // a NaN strength gives 1 too.
        const float r = std::fmax(std::round(blur.strength), 1.0f);
        // 2^32 and above does not fit, and casting it would be undefined.
        const uint32_t radius = r >= 4294967296.0f ? UINT32_MAX : static_cast<uint32_t>(r);
        blur_region(pixmap->pixels, w, 0, 0, w, h, radius);
        std::optional<RgbaBitmap> pixels = bounded(unpremultiply_to_image(std::move(*pixmap)));
        if (!pixels) return std::nullopt;
        // The whole cut, even when bounded() made the picture smaller; the texture is then
        // stretched over it.
        const FRect rect{float(cut->x0), float(cut->y0), float(cut->x0 + w), float(cut->y0 + h)};
        return PreviewImage{std::move(*pixels), rect};
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// The rectangle starts at the origin and gives only the stored picture's size, since the item's
// place is not used here. The fingerprint leaves the place out as well, so moving or resizing an
// image does not rebuild its texture.
std::optional<PreviewImage> image_preview(const Image& image) {
    const SharedBitmap stored = load_stored_image(image.src);
    if (!stored || stored->width == 0 || stored->height == 0) return std::nullopt;
    const FRect rect{0.0f, 0.0f, float(stored->width), float(stored->height)};
    if (stored->width <= MAX_PREVIEW_SIDE && stored->height <= MAX_PREVIEW_SIDE) {
        try {
            // The stored bitmap is shared, so the preview takes a copy of its own, and that copy
            // can run out of memory.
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
    // Each key goes into two of the four words, k0 into v0 and v2, k1 into v1 and v3.
    s.v0 ^= k0, s.v1 ^= k1, s.v2 ^= k0, s.v3 ^= k1;
    auto rounds = [&s](int n) {
        for (int i = 0; i < n; ++i) s.round();
    };
    const size_t n = bytes.size();
    // The length rounded down to a multiple of 8: 13 bytes give one whole word and 5 left over.
    const size_t whole = n & ~size_t{7};
    auto word_at = [&](size_t i) {
        uint64_t m = 0;
        // Put together byte by byte, so the hash does not depend on the machine's byte order or on
        // the alignment of the input.
        for (int b = 0; b < 8; ++b) m |= uint64_t{bytes[i + b]} << (8 * b);
        return m;
    };
    for (size_t i = 0; i < whole; i += 8) {
        const uint64_t m = word_at(i);
        s.v3 ^= m;
        rounds(compression_rounds);
        s.v0 ^= m;
    }
    // The last word holds the length modulo 256 in its top byte and the 0 to 7 leftover bytes
    // below. For 13 bytes, bytes 8 to 12 fill the low 40 bits and the top byte is 13. It is mixed
    // in even when nothing is left over, so inputs differing only in trailing zeros stay apart.
    uint64_t last = uint64_t{n & 0xff} << 56;
    for (size_t i = whole; i < n; ++i) last |= uint64_t{bytes[i]} << (8 * (i - whole));
    s.v3 ^= last;
    rounds(compression_rounds);
    s.v0 ^= last;
    s.v2 ^= 0xff;
    rounds(final_rounds);
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// A field that changes the picture must be hashed here and compared in same_look as well, or the
// preview goes stale unnoticed. The positions of texts and callouts are left out on purpose of
// both, so dragging one keeps its texture.
std::optional<uint64_t> preview_fingerprint(const Item& item) {
    Bytes b;
    if (const auto* blur = std::get_if<Blur>(&item.kind)) {
        // The edges as the cut takes them (outward to whole pixels), so a change that moves the cut always
        // changes the fingerprint and one that does not never rebuilds.
        const Box& r = blur->rect;
        b.u64(4);
        // fmin and fmax sort the edges, so a box drawn from right to left hashes like its mirror
        // image. Edges from 10.3 to 20.2 are hashed as 10 and 21, the same as from 10.6 to 20.9.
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
        // The leading word keeps a callout apart from a plain text with the same string, size and
        // colour.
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

// Edges from 10.3 to 20.2 in an image 100 wide give the columns 10 to 21, the far edge not
// included.
std::optional<BlurCut> blur_cut(const Box& rect, uint32_t image_width, uint32_t image_height) {
    BlurCut cut;
    cut.x0 = pixel_edge(std::floor(std::fmin(rect.x0, rect.x1)), image_width);
    cut.x1 = pixel_edge(std::ceil(std::fmax(rect.x0, rect.x1)), image_width);
    cut.y0 = pixel_edge(std::floor(std::fmin(rect.y0, rect.y1)), image_height);
    cut.y1 = pixel_edge(std::ceil(std::fmax(rect.y0, rect.y1)), image_height);
    // A box wholly outside ends up here because both edges clamp to the same value: 120 to 150 in
    // an image 100 wide becomes 100 to 100.
    if (cut.x1 <= cut.x0 || cut.y1 <= cut.y0) return std::nullopt;
    return cut;
}

std::pair<uint32_t, uint32_t> bounded_preview_size(uint32_t width, uint32_t height) {
    const uint32_t longest = std::max(width, height);
    if (longest <= MAX_PREVIEW_SIDE) return {width, height};
    const double k = static_cast<double>(MAX_PREVIEW_SIDE) / longest;
    // At least 1, since a long thin picture would lose its short side: 16384 × 3 has k = 0.25, and
    // floor(0.75) is 0.
    auto side = [k](uint32_t v) { return std::max<uint32_t>(1, static_cast<uint32_t>(std::floor(v * k))); };
    return {side(width), side(height)};
}

// Only a blur reads the base. A blur may also be built on a worker thread, so its branch must keep
// to its arguments and not reach into the app's state.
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

std::optional<PreviewPlacement> blur_preview_placement(const PreviewEntry& entry, const Box& rect, uint32_t image_width,
                                                       uint32_t image_height) {
    const FRect& built = entry.rect;
    // An entry without an area has no picture to place.
    if (!built.is_positive()) return std::nullopt;
    const std::optional<BlurCut> cut = blur_cut(rect, image_width, image_height);
    // An exact comparison of floats works because both sides were made from whole pixel edges in
    // the same way.
    if (cut && FRect{float(cut->x0), float(cut->y0), float(cut->x1), float(cut->y1)} == built)
        return PreviewPlacement{built};
    // Each axis of the built picture mapped as the item's rectangle went from then to now.
    const Box from = normalized_box(entry.made_for), to = normalized_box(rect);
    auto map = [](float v, float from0, float from1, float to0, float to1) {
        const float extent = from1 - from0;
        // Made for x from 10 to 20 and now from 30 to 50, a built edge at 21 goes to 30 + 11 × 20
        // / 10 = 52. A rectangle that had no extent cannot be scaled, so its edge only shifts,
        // which also avoids a division by zero.
        return extent > 0.0f ? to0 + (v - from0) * (to1 - to0) / extent : v + (to0 - from0);
    };
    const FRect placed{
        map(built.min_x, from.x0, from.x1, to.x0, to.x1), map(built.min_y, from.y0, from.y1, to.y0, to.y1),
        map(built.max_x, from.x0, from.x1, to.x0, to.x1), map(built.max_y, from.y0, from.y1, to.y0, to.y1)};
    if (!placed.is_positive()) return std::nullopt;
    const FRect shown{std::fmax(placed.min_x, 0.0f), std::fmax(placed.min_y, 0.0f),
                      std::fmin(placed.max_x, float(image_width)), std::fmin(placed.max_y, float(image_height))};
    if (!shown.is_positive()) return std::nullopt;
    const float w = placed.width(), h = placed.height();
    // The texture part that matches the visible piece. A picture placed from -50 to 150 on an
    // image 100 wide is shown from 0 to 100 with u from 0.25 to 0.75.
    return PreviewPlacement{shown,
                            {(shown.min_x - placed.min_x) / w, (shown.min_y - placed.min_y) / h},
                            {(shown.max_x - placed.min_x) / w, (shown.max_y - placed.min_y) / h}};
}

void RepaintLine::ask() {
    // Held during the call, so ~CanvasCache waits for a request in progress. The request must not
    // take this mutex again, as it is not recursive.
    std::lock_guard lock(mutex);
    if (request) request(std::chrono::nanoseconds{0});
}

// Workers hold the RepaintLine by shared_ptr, so it outlives the cache; once the request is
// cleared, their ask() does nothing.
CanvasCache::~CanvasCache() {
    std::lock_guard lock(repaint->mutex);
    repaint->request = nullptr;
}

namespace {

// Whether the fields a fingerprint hashes are the same in both (bit for bit, so a NaN always counts as changed).
bool same_look(const Item& a, const Item& b) {
    // Equal kinds are what allows the std::get calls on b below without a check.
    if (a.kind.index() != b.kind.index()) return false;
    if (const auto* x = std::get_if<Blur>(&a.kind)) {
        const Blur& y = std::get<Blur>(b.kind);
        // Compares the raw rectangle, stricter than the fingerprint: a move within the same pixels
        // is hashed again but gives the same value, and nothing is rebuilt.
        return x->rect == y.rect && x->strength == y.strength;
    }
    if (const auto* x = std::get_if<Text>(&a.kind)) {
        const Text& y = std::get<Text>(b.kind);
        return x->text == y.text && x->size == y.size && x->boxed == y.boxed && a.color == b.color;
    }
    if (const auto* x = std::get_if<Callout>(&a.kind)) {
        const Callout& y = std::get<Callout>(b.kind);
        return x->text == y.text && x->size == y.size && a.color == b.color;
    }
    if (const auto* x = std::get_if<Image>(&a.kind)) return x->src == std::get<Image>(b.kind).src;
    return false;
}

// Must name the same kinds as preview_fingerprint, same_look and build_preview_image.
bool has_preview(const Item& item) {
    return std::holds_alternative<Blur>(item.kind) || std::holds_alternative<Text>(item.kind) ||
           std::holds_alternative<Callout>(item.kind) || std::holds_alternative<Image>(item.kind);
}

// The pointer moves or resizes the item: its blur is made again once it is let go.
bool under_pointer(const App& app, uint64_t id) {
    if (const auto* moving = std::get_if<DragState::Moving>(&app.drag.state)) return moving->id == id;
    if (const auto* handle = std::get_if<DragState::DraggingHandle>(&app.drag.state)) return handle->id == id;
    return false;
}

// Returns at once with a job that the worker fills later. fingerprint and made_for are set before
// the start and not written afterwards, so they are read without the mutex.
std::shared_ptr<PreviewJob> start_blur_job(CanvasCache& cache, AppContext& ctx, const Item& item, uint64_t fingerprint,
                                           const SharedBitmap& base) {
    auto job = std::make_shared<PreviewJob>();
    job->fingerprint = fingerprint;
    const Blur blur = std::get<Blur>(item.kind);
    job->made_for = blur.rect;
    // Everything is captured by value: the item may be edited or deleted meanwhile, and the shared
    // base keeps its pixels alive even if the document moves on to another image.
    ctx.host.start_detached([job, blur, base, line = cache.repaint] {
        std::optional<PreviewImage> result;
        try {
            // Colour, id and the other fields can stay empty, as the picture of a blur depends on
            // none of them.
            result = build_preview_image(Item{blur, {}, 0, 0}, *base);
        } catch (...) {
            // Nothing to show; the item is tried again when it changes.
        }
        {
            // The result and the flag change under one lock, so whoever sees done also sees the
            // result. This is reached after an exception too; otherwise the item would hold its
            // job slot for good.
            std::lock_guard lock(job->mutex);
            job->result = std::move(result);
            job->done = true;
        }
        // Comes after done is set, so the frame it asks for finds the job finished.
        line->ask();
    });
    return job;
}

bool is_done(PreviewJob& job) {
    std::lock_guard lock(job.mutex);
    return job.done;
}

// The picture of a finished job.
std::optional<PreviewImage> take_result(PreviewJob& job) {
    // Moves the picture out, so it can be taken once; build_previews drops the job right after.
    std::lock_guard lock(job.mutex);
    return std::move(job.result);
}

}  // namespace

TextExtent cached_measure_text(std::string_view utf8, float size) {
    struct Known {
        std::string text;
        uint32_t size_bits = 0;
        TextExtent extent;
    };
    // Bounded, so a long session of typing cannot grow it without end.
    constexpr size_t MOST_KNOWN = 16384;
    // One table per thread, so lookups need no lock.
    thread_local std::unordered_map<uint64_t, Known> known;
    const uint32_t size_bits = std::bit_cast<uint32_t>(size);
    const uint64_t key = std::hash<std::string_view>{}(utf8) ^ (uint64_t{size_bits} * 0x9E3779B97F4A7C15ULL);
    const auto found = known.find(key);
    // The key is only a hash, so text and size are compared too. On a collision the newer text
    // replaces the older one.
    if (found != known.end() && found->second.size_bits == size_bits && found->second.text == utf8)
        return found->second.extent;
    const TextExtent extent = measure_text(utf8, size);
    // Without the font yet there is nothing worth keeping: the answer changes once it is there.
    if (extent.line_count == 0) return extent;
    // The whole table is emptied at the bound; texts still in use come back with their next
    // measurement.
    if (known.size() >= MOST_KNOWN) known.clear();
    known[key] = Known{std::string(utf8), size_bits, extent};
    return extent;
}

std::optional<uint64_t> cached_fingerprint(ItemFacts& facts, const Item& item) {
    // A NaN in a compared field never equals itself, so such an item is hashed anew in every call.
    if (facts.look && same_look(*facts.look, item)) return facts.fingerprint;
    const std::optional<uint64_t> fingerprint = preview_fingerprint(item);
    if (!fingerprint) return std::nullopt;
    facts.look = item;
    facts.fingerprint = *fingerprint;
    return fingerprint;
}

void build_previews(App& app, AppContext& ctx) {
    if (!app.document) return;
    Document& doc = *app.document;
    if (!doc.canvas_cache) doc.canvas_cache = std::make_shared<CanvasCache>();
    CanvasCache& cache = *doc.canvas_cache;
    {
        std::lock_guard lock(cache.repaint->mutex);
        // Set once per cache, under the lock because workers read it in ask().
        if (!cache.repaint->request) cache.repaint->request = ctx.request_repaint;
    }
    const uint64_t frame = ++cache.frame;
    // A new base image (crop, grown canvas) may make a blur that gave nothing show something, and makes every
    // blur in the making obsolete.
    const bool same_base = !cache.base.owner_before(doc.image) && !doc.image.owner_before(cache.base);
    if (!same_base) {
        // Dropping a job does not stop its worker, which holds its own reference and finishes into
        // a result that is not read.
        for (auto& [id, facts] : cache.items) facts.failed.reset(), facts.job.reset();
        cache.jobs = 0;
        cache.base = doc.image;
    }

    int budget = PREVIEW_BUDGET;
    bool more = false;  // stale previews left for the next frames
    size_t seen = 0, with_entry = 0;
    for (const Item& item : doc.items) {
        if (!has_preview(item)) continue;
        ItemFacts& facts = cache.items[item.id];
        facts.seen = frame;
        ++seen;
        const auto entry = doc.previews.find(item.id);
        if (entry != doc.previews.end()) ++with_entry;
        const std::optional<uint64_t> fingerprint = cached_fingerprint(facts, item);
        // The facts were already stamped as seen above, so an item being edited keeps its old
        // entry through the cleanup below.
        if (!fingerprint || app.editing == item.id || !doc.image) continue;
        if (entry != doc.previews.end() && entry->second.fingerprint == *fingerprint) continue;
        // fingerprint has a value at this point, so an empty failed never matches.
        if (facts.failed == fingerprint) continue;
        const bool blur = std::holds_alternative<Blur>(item.kind);
        // A job started before the drag keeps running and is collected after it.
        if (blur && under_pointer(app, item.id)) continue;
        // Without start_detached no job is made, and the blur is built below like the other kinds.
        if (blur && !facts.job && ctx.host.start_detached) {
            // The others wait for a running one, whose end asks for the frame that starts them.
            if (cache.jobs >= MAX_BLUR_JOBS) continue;
            facts.job = start_blur_job(cache, ctx, item, *fingerprint, doc.image);
            ++cache.jobs;
        }
        // A job still running asks for a frame when it is done.
        if (facts.job && !is_done(*facts.job)) continue;
        // Checked after the jobs are started, so blurs get under way even in a frame whose budget
        // is spent. A finished job keeps its result until there is room.
        if (budget == 0) {
            more = true;
            continue;
        }
        std::optional<PreviewImage> built;
        // The item may have changed while its job ran, so the entry is stored under the look it
        // was really made for.
        uint64_t built_fingerprint = *fingerprint;
        Box made_for;
        if (facts.job) {
            built = take_result(*facts.job);
            built_fingerprint = facts.job->fingerprint;
            made_for = facts.job->made_for;
            facts.job.reset();
            --cache.jobs;
        } else {
            built = build_preview_image(item, *doc.image);
            if (blur) made_for = std::get<Blur>(item.kind).rect;
        }
        OwnedTexture texture;
        if (built) texture = ctx.upload_texture("item-" + std::to_string(item.id), built->pixels, true);
        if (!texture) {
            // A build that gave nothing and an upload that failed are treated alike. An older
            // entry stays as it is, and the budget is not charged.
            facts.failed = built_fingerprint;
            continue;
        }
        --budget;
        doc.previews[item.id] = PreviewEntry{built_fingerprint, std::move(texture), built->rect, made_for};
        // Made for an older look of the item: the next one follows.
        if (built_fingerprint != *fingerprint) more = true;
    }
    if (more) ctx.repaint();

    // Entries of items that are gone, and their facts; a worker still running for one fills a slot no one reads.
    const size_t font_entry = doc.previews.contains(EDITOR_FONT_TEXTURE_ID) ? 1 : 0;
    // Each item found this frame has facts, so with unique ids the sizes differ only when some
    // item is gone, and the scan is skipped otherwise.
    if (cache.items.size() != seen)
        std::erase_if(cache.items, [&cache, frame](const auto& facts) {
            const bool gone = facts.second.seen != frame;
            // jobs counts the items that hold a job, so the slot is given back together with the
            // facts.
            if (gone && facts.second.job) --cache.jobs;
            return gone;
        });
    // with_entry was counted before this frame's builds, so a new entry also leads to a scan; that
    // scan then removes only entries whose item was not seen.
    if (doc.previews.size() != with_entry + font_entry)
        std::erase_if(doc.previews, [&](const auto& entry) {
            if (entry.first == EDITOR_FONT_TEXTURE_ID) return false;
            const auto facts = cache.items.find(entry.first);
            return facts == cache.items.end() || facts->second.seen != frame;
        });
}
