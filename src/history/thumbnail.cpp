#include "history/thumbnail.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr float BOX_WIDTH = 320.0f;
constexpr float BOX_HEIGHT = 180.0f;
constexpr float TALL_RATIO = 2.5f;
constexpr float TALL_CROP_FACTOR = 1.6f;

// Rounded half away from zero, clamped to 32 bits, at least 1.
uint32_t thumbnail_side(float side) {
    const float rounded = std::round(side);
    if (!(rounded >= 1.0f)) return 1;
    if (rounded >= 4294967296.0f) return UINT32_MAX;
    return static_cast<uint32_t>(rounded);
}

RgbaBitmap transparent(uint32_t width, uint32_t height) {
    return RgbaBitmap{width, height, std::vector<uint8_t>(size_t{width} * height * 4, 0)};
}

// The top `rows` rows of image, shrunk into the box.
RgbaBitmap fit_into_box(const RgbaBitmap& image, uint32_t rows) {
    // 32-bit float throughout, as the sizes are defined: in wider arithmetic a side can land on the other side of
    // a rounding step.
    const float w = static_cast<float>(image.width);
    const float h = static_cast<float>(rows);
    const float s = std::min(std::min(BOX_WIDTH / w, BOX_HEIGHT / h), 1.0f);
    const uint32_t new_width = thumbnail_side(s * w);
    const uint32_t new_height = thumbnail_side(s * h);
    if (image.width == 0 || rows == 0) return transparent(new_width, new_height);
    if (new_width == image.width && new_height == rows) {
        const size_t bytes = size_t{image.width} * rows * 4;
        const auto first = image.pixels.begin();
        return RgbaBitmap{new_width, new_height, std::vector<uint8_t>(first, first + static_cast<ptrdiff_t>(bytes))};
    }
    RgbaBitmap thumbnail = transparent(new_width, new_height);
    // Straight alpha: without STBIR_FLAG_ALPHA_PREMULTIPLIED the resizer weights colours by alpha, so the colour of
    // invisible pixels does not bleed into their visible neighbours. Sizes fit its ints: captures are screen-sized
    // and decoders refuse anything beyond their pixel budget. It fails only when its working memory cannot be
    // allocated, before writing anything, and the thumbnail then stays transparent.
    stbir_resize_uint8_generic(
        image.pixels.data(), static_cast<int>(image.width), static_cast<int>(rows),
        static_cast<int>(image.width * 4), thumbnail.pixels.data(), static_cast<int>(new_width),
        static_cast<int>(new_height), static_cast<int>(new_width * 4), 4, 3, 0, STBIR_EDGE_CLAMP,
        STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
    return thumbnail;
}

}  // namespace

RgbaBitmap make_thumbnail(const RgbaBitmap& image) {
    const float w = static_cast<float>(image.width);
    const float h = static_cast<float>(image.height);
    if (h <= TALL_RATIO * w) return fit_into_box(image, image.height);
    // Computed in this order so that 10 × 100 keeps exactly 9 rows.
    const float crop = w * BOX_HEIGHT / BOX_WIDTH * TALL_CROP_FACTOR;
    const uint32_t rows = std::min(static_cast<uint32_t>(crop), image.height);
    return fit_into_box(image, rows);
}
