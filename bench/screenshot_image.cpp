/*
 * Paints a desktop-like picture back to front into one opaque RGBA image: a gradient, then panels,
 * text blocks and a noisy photograph over it. The drawing goes through Canvas, which writes
 * straight into the image and drops pixels outside it, so the fixed 4K coordinates also work on a
 * smaller image. Text is made of glyphs built once and picked by a seeded generator. The seeds are
 * constants, so the same size gives the same pixels on each call.
 */
#include "screenshot_image.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A linear congruential generator whose state wraps modulo 2^64. It returns the top 31 bits,
// because the low bits of such a state repeat after short periods.
struct Rng {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
};

struct Canvas {
    RgbaBitmap& image;
    void put(uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b) {
        if (x >= image.width || y >= image.height) return;
        uint8_t* p = &image.pixels[(size_t{y} * image.width + x) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    }
    void fill(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint8_t r, uint8_t g, uint8_t b) {
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x) put(x, y, r, g, b);
    }
    // Mixes ink into what is already there, so the background must be painted first; alpha stays
    // as it was. Ink 32 at coverage 96 over 255 gives (255 * 159 + 32 * 96) / 255 = 171.
    void blend(uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b, int coverage) {
        if (x >= image.width || y >= image.height) return;
        uint8_t* p = &image.pixels[(size_t{y} * image.width + x) * 4];
        p[0] = static_cast<uint8_t>((p[0] * (255 - coverage) + r * coverage) / 255);
        p[1] = static_cast<uint8_t>((p[1] * (255 - coverage) + g * coverage) / 255);
        p[2] = static_cast<uint8_t>((p[2] * (255 - coverage) + b * coverage) / 255);
    }
};

// 96 glyphs of 8 × 14 coverage values, built once from strokes so that the same letters recur as in real text.
using Glyph = std::array<uint8_t, 8 * 14>;
std::array<Glyph, 96> make_glyphs() {
    std::array<Glyph, 96> glyphs{};
    Rng rng{12345};
    for (Glyph& glyph : glyphs) {
        const int strokes = 2 + static_cast<int>(rng.next() % 3);
        for (int s = 0; s < strokes; ++s) {
            const bool vertical = rng.next() % 2;
            const int at = 1 + static_cast<int>(rng.next() % 6);
            // Strokes start in rows 2 to 5 and are 4 to 9 steps long; the loop cuts them at 13,
            // which leaves the glyph's last row blank.
            const int from = 2 + static_cast<int>(rng.next() % 4), to = from + 4 + static_cast<int>(rng.next() % 6);
            for (int t = from; t < std::min(to, 13); ++t) {
                // A horizontal stroke advances one pixel for every two steps, so t from 2 to 12
                // maps to columns 2 to 7 and stays inside the glyph.
                const int x = vertical ? at : std::min(t / 2 + 1, 7), y = vertical ? t : at + 3;
                glyph[y * 8 + x] = 255;
                // Taking the maximum keeps a pixel that another stroke has already covered fully
                // at 255.
                if (x + 1 < 8) glyph[y * 8 + x + 1] = std::max<uint8_t>(glyph[y * 8 + x + 1], 96);  // anti-aliased edge
            }
        }
    }
    return glyphs;
}

void draw_text_block(Canvas& canvas, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint8_t ink_r, uint8_t ink_g,
                     uint8_t ink_b, uint64_t seed) {
    static const std::array<Glyph, 96> GLYPHS = make_glyphs();
    Rng rng{seed};
    // Lines are 20 rows apart, 14 for the glyphs and 6 blank, and a line that would not fit whole
    // is left out.
    for (uint32_t y = y0; y + 14 <= y1; y += 20) {
        uint32_t x = x0;
        // Shortens each line by up to a third for a ragged right edge: a block from 96 to 390 ends
        // its lines between 292 and 390. The + 1 keeps the divisor above zero.
        const uint32_t line_end = x1 - (rng.next() % ((x1 - x0) / 3 + 1));
        while (x + 8 <= line_end) {
            if (rng.next() % 7 == 0) {  // word gap
                x += 5;
                continue;
            }
            // Uses glyphs 0 to 51 of the 96; the second group of 26 comes up about one time in
            // four.
            const Glyph& glyph = GLYPHS[rng.next() % 26 + (rng.next() % 4 == 0 ? 26 : 0)];  // mostly lower case
            for (uint32_t gy = 0; gy < 14; ++gy)
                for (uint32_t gx = 0; gx < 8; ++gx)
                    if (glyph[gy * 8 + gx]) canvas.blend(x + gx, y + gy, ink_r, ink_g, ink_b, glyph[gy * 8 + gx]);
            x += 8;
        }
    }
}

}  // namespace

RgbaBitmap make_screenshot_image(uint32_t width, uint32_t height) {
    RgbaBitmap image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    Canvas canvas{image};
    // Wallpaper: a diagonal gradient over the whole desktop.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            canvas.put(x, y, static_cast<uint8_t>(20 + 60 * x / width), static_cast<uint8_t>(60 + 80 * y / height),
                       static_cast<uint8_t>(120 + 100 * (x + y) / (width + height)));
    // Task bar.
    canvas.fill(0, height - 48, width, height, 32, 32, 36);
    // Editor window: title bar, side bar, dark text area with code-like text.
    canvas.fill(80, 60, 2000, 96, 60, 63, 65);
    canvas.fill(80, 96, 400, 1900, 37, 37, 38);
    // Each block has its own seed, so changing one block leaves the text of the others as it is.
    draw_text_block(canvas, 96, 110, 390, 1890, 204, 204, 204, 1);
    canvas.fill(400, 96, 2000, 1900, 30, 30, 30);
    draw_text_block(canvas, 420, 110, 1980, 1890, 156, 220, 254, 2);
    // Browser window: title bar, white page with dark text, a photograph and a grey panel.
    canvas.fill(2100, 60, 3780, 120, 222, 225, 230);
    canvas.fill(2100, 120, 3780, 2000, 255, 255, 255);
    draw_text_block(canvas, 2140, 140, 3740, 900, 32, 33, 36, 3);
    // The photograph: smooth colour fields with sensor noise.
    Rng rng{99};
    for (uint32_t y = 920; y < 1700; ++y)
        for (uint32_t x = 2140; x < 3300; ++x) {
            // The divisors are the photograph's width and height, so u and v run from 0 to just
            // below 1; a change to the loop bounds must change them too.
            const double u = (x - 2140) / 1160.0, v = (y - 920) / 780.0;
            const double sky = 0.5 + 0.5 * std::sin(u * 6.0 + v * 3.0);
            // One value from -12 to 12 is shared by all three channels, so the noise changes
            // brightness rather than hue.
            const int noise = static_cast<int>(rng.next() % 25) - 12;
            const auto channel = [&](double base) {
                return static_cast<uint8_t>(std::clamp(static_cast<int>(base) + noise, 0, 255));
            };
            canvas.put(x, y, channel(90 + 120 * sky * (1 - v)), channel(110 + 90 * v), channel(60 + 150 * (1 - sky)));
        }
    canvas.fill(3320, 920, 3740, 1700, 241, 243, 244);
    draw_text_block(canvas, 3340, 940, 3720, 1690, 95, 99, 104, 4);
    draw_text_block(canvas, 2140, 1720, 3740, 1990, 32, 33, 36, 5);
    return image;
}
