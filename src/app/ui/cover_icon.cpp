/*
 * Draws the icon by testing sample points against a few rectangles on a 24-unit grid and turning
 * the share of hits into each pixel's alpha. cover_icon_bitmap then converts that premultiplied
 * result to straight alpha.
 */
#include "app/ui/cover_icon.h"

#include <cmath>

namespace {

bool covered(float x, float y) {
    // The order matters: the block answers first, then the 1.5-unit clear margin around it stops
    // the text lines that would run into it.
    if (x >= 11.5f && x <= 21.5f && y >= 7.0f && y <= 17.0f) return true;
    if (x < 2.5f || x > 21.5f) return false;
    if (x >= 10.0f && x <= 23.0f && y >= 5.5f && y <= 18.5f) return false;
    for (float line : {3.5f, 8.5f, 12.0f, 15.5f})
        if (std::abs(y - line) <= 0.9f) return true;
    return std::abs(y - 20.5f) <= 0.9f && x <= 14.0f;
}

}  // namespace

std::vector<uint8_t> make_cover_icon() {
    constexpr float OFFSETS[] = {0.125f, 0.375f, 0.625f, 0.875f};
    std::vector<uint8_t> pixels(COVER_ICON_SIZE * COVER_ICON_SIZE * 4);
    for (uint32_t r = 0; r < COVER_ICON_SIZE; ++r) {
        for (uint32_t c = 0; c < COVER_ICON_SIZE; ++c) {
            unsigned n = 0;
            for (float oy : OFFSETS)
                for (float ox : OFFSETS) n += covered((c + ox) / 4.0f, (r + oy) / 4.0f);
            // Of 16 samples a pixel, 8 hits give 127 and 16 give 255; the division rounds down.
            const auto a = static_cast<uint8_t>(n * 255 / 16);
            uint8_t* p = &pixels[(r * COVER_ICON_SIZE + c) * 4];
            p[0] = p[1] = p[2] = p[3] = a;
        }
    }
    return pixels;
}

RgbaBitmap cover_icon_bitmap() {
    RgbaBitmap bitmap;
    bitmap.width = COVER_ICON_SIZE;
    bitmap.height = COVER_ICON_SIZE;
    bitmap.pixels = make_cover_icon();
    // Premultiplied white (a, a, a, a) is straight white at alpha a; fully transparent stays black.
    for (size_t i = 0; i < bitmap.pixels.size(); i += 4) {
        const uint8_t a = bitmap.pixels[i + 3];
        const uint8_t v = a ? 255 : 0;
        bitmap.pixels[i] = bitmap.pixels[i + 1] = bitmap.pixels[i + 2] = v;
    }
    return bitmap;
}
