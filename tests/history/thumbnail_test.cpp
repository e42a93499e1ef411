#include <gtest/gtest.h>
#include <stb_image_resize.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "history/thumbnail.h"

namespace {

using Rgba = std::array<uint8_t, 4>;

RgbaBitmap filled(uint32_t width, uint32_t height, Rgba colour) {
    RgbaBitmap image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = colour[i % 4];
    return image;
}

// Rows from first_row on get another colour.
void paint_rows(RgbaBitmap& image, uint32_t first_row, Rgba colour) {
    for (size_t i = size_t{first_row} * image.width * 4; i < image.pixels.size(); i += 4)
        std::copy(colour.begin(), colour.end(), image.pixels.begin() + static_cast<ptrdiff_t>(i));
}

Rgba pixel(const RgbaBitmap& image, uint32_t x, uint32_t y) {
    const size_t at = (size_t{y} * image.width + x) * 4;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

bool all_pixels_are(const RgbaBitmap& image, Rgba colour) {
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            if (pixel(image, x, y) != colour) return false;
    return true;
}

// The float resizer the thumbnails were first made with, on the same rows and to the same size: the reference that the
// integer filter must stay within 1 of.
RgbaBitmap float_path(const RgbaBitmap& image, uint32_t rows, uint32_t width, uint32_t height) {
    RgbaBitmap out{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    stbir_resize_uint8_generic(image.pixels.data(), static_cast<int>(image.width), static_cast<int>(rows),
                               static_cast<int>(image.width * 4), out.pixels.data(), static_cast<int>(width),
                               static_cast<int>(height), static_cast<int>(width * 4), 4, 3, 0, STBIR_EDGE_CLAMP,
                               STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
    return out;
}

// Blocks of random size, each noisy, flat, a gradient or invisible, with alphas from 0 over faint to opaque: the
// invisible blocks keep colours of their own, which the float path averages where nothing visible is near.
RgbaBitmap mixed_image(uint32_t width, uint32_t height, uint32_t seed) {
    RgbaBitmap image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    uint32_t state = seed;
    const auto next = [&] { return state = state * 1664525u + 1013904223u, state >> 8; };
    for (uint32_t by = 0; by < height;) {
        const uint32_t block_height = 1 + next() % 97;
        for (uint32_t bx = 0; bx < width;) {
            const uint32_t block_width = 1 + next() % 131, kind = next() % 5;
            const uint8_t alphas[] = {0, 1, 3, 128, 254, 255, 255, 255};
            const uint8_t alpha = alphas[next() % 8], base = static_cast<uint8_t>(next());
            for (uint32_t y = by; y < std::min(by + block_height, height); ++y)
                for (uint32_t x = bx; x < std::min(bx + block_width, width); ++x) {
                    uint8_t* p = &image.pixels[(size_t{y} * width + x) * 4];
                    const uint32_t noise = next();
                    p[0] = kind == 0 ? static_cast<uint8_t>(noise) : base;
                    p[1] = kind == 1 ? static_cast<uint8_t>(x * 7 + y) : static_cast<uint8_t>(noise >> 8);
                    p[2] = kind == 2 ? 255 : static_cast<uint8_t>(base ^ (noise >> 16));
                    p[3] = kind == 3 ? static_cast<uint8_t>(noise >> 4) : alpha;
                }
            bx += block_width;
        }
        by += block_height;
    }
    return image;
}

constexpr Rgba OPAQUE_BLUE{10, 20, 200, 255};
constexpr Rgba TRANSPARENT{0, 0, 0, 0};

}  // namespace

TEST(Thumbnail, SizeTable) {
    struct Case {
        uint32_t width, height, thumb_width, thumb_height;
    };
    const Case cases[] = {
        {1920, 1080, 320, 180}, {400, 1000, 72, 180},                     // exactly 2.5 × as tall: still fitted whole
        {1000, 3000, 200, 180},                                           // tall: cut to its top 900 rows first
        {200, 100, 200, 100},   {1, 1, 1, 1},         {5000, 1, 320, 1},  // height raised from 0 to 1
        {10, 100, 10, 9},       {1, 100, 1, 1},       {0, 50, 1, 1},     {1000, 0, 320, 1}, {0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        const RgbaBitmap thumbnail = make_thumbnail(filled(c.width, c.height, OPAQUE_BLUE));
        EXPECT_EQ(thumbnail.width, c.thumb_width) << c.width << " x " << c.height;
        EXPECT_EQ(thumbnail.height, c.thumb_height) << c.width << " x " << c.height;
        EXPECT_EQ(thumbnail.pixels.size(), size_t{thumbnail.width} * thumbnail.height * 4);
    }
}

TEST(Thumbnail, ImageThatFitsIsCopiedPixelForPixel) {
    RgbaBitmap image{200, 100, std::vector<uint8_t>(200 * 100 * 4)};
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<uint8_t>(i * 7 + i / 13);
    const RgbaBitmap thumbnail = make_thumbnail(image);
    EXPECT_EQ(thumbnail.width, 200u);
    EXPECT_EQ(thumbnail.height, 100u);
    EXPECT_EQ(thumbnail.pixels, image.pixels);
}

TEST(Thumbnail, NothingToShowIsTransparent) {
    for (const RgbaBitmap& image : {filled(1, 100, OPAQUE_BLUE), RgbaBitmap{0, 50, {}}, RgbaBitmap{1000, 0, {}}})
        EXPECT_TRUE(all_pixels_are(make_thumbnail(image), TRANSPARENT)) << image.width << " x " << image.height;
}

TEST(Thumbnail, FlatColourStaysExact) {
    EXPECT_TRUE(all_pixels_are(make_thumbnail(filled(1920, 1080, OPAQUE_BLUE)), OPAQUE_BLUE));
}

// Only the top of a tall page is shown, so nothing of the rows below the cut may reach the thumbnail.
TEST(Thumbnail, TallImageShowsOnlyItsTop) {
    RgbaBitmap page = filled(1000, 3000, OPAQUE_BLUE);
    paint_rows(page, 900, {255, 0, 0, 255});
    EXPECT_TRUE(all_pixels_are(make_thumbnail(page), OPAQUE_BLUE));

    RgbaBitmap narrow = filled(10, 100, OPAQUE_BLUE);
    paint_rows(narrow, 9, {255, 0, 0, 255});
    EXPECT_TRUE(all_pixels_are(make_thumbnail(narrow), OPAQUE_BLUE));
}

// Straight alpha: the colour of an invisible pixel must not tint its visible neighbours.
TEST(Thumbnail, InvisibleColourDoesNotBleed) {
    RgbaBitmap image = filled(640, 2, {0, 200, 0, 255});
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 320; ++x) {
            const size_t at = (size_t{y} * 640 + x) * 4;
            image.pixels[at] = 255, image.pixels[at + 1] = 0, image.pixels[at + 3] = 0;  // red, but invisible
        }
    const RgbaBitmap thumbnail = make_thumbnail(image);
    ASSERT_EQ(thumbnail.width, 320u);
    ASSERT_EQ(thumbnail.height, 1u);
    for (uint32_t x = 150; x < 170; ++x) {
        const Rgba p = pixel(thumbnail, x, 0);
        if (p[3] == 0) continue;
        EXPECT_EQ(p[0], 0) << "x " << x;
        EXPECT_EQ(p[1], 200) << "x " << x;
    }
    EXPECT_EQ(pixel(thumbnail, 319, 0), (Rgba{0, 200, 0, 255}));
}

// The integer filter replaced a float one for speed; its results may differ from the float ones by rounding only.
TEST(Thumbnail, WithinOneOfTheFloatPath) {
    struct Case {
        uint32_t width, height, rows;  // rows: what the tall-image rule leaves of the image
    };
    const Case cases[] = {
        {3840, 2160, 2160}, {1920, 1080, 1080}, {1366, 768, 768},    {1001, 999, 999}, {641, 359, 359},
        {321, 181, 181},    {333, 7, 7},        {5000, 1, 1},        {5000, 3, 3},     {2, 1000, 1},
        {400, 1000, 1000},  {1000, 3000, 900},  {1920, 20000, 1728}, {7, 500, 6},      {3000, 190, 190},
    };
    for (const Case& c : cases) {
        const RgbaBitmap image = mixed_image(c.width, c.height, c.width * 31 + c.height);
        const RgbaBitmap thumbnail = make_thumbnail(image);
        const std::string name = std::to_string(c.width) + " x " + std::to_string(c.height);
        const RgbaBitmap reference = float_path(image, c.rows, thumbnail.width, thumbnail.height);
        int worst = 0;
        for (size_t i = 0; i < thumbnail.pixels.size(); ++i)
            worst = std::max(worst, std::abs(int{thumbnail.pixels[i]} - int{reference.pixels[i]}));
        EXPECT_LE(worst, 1) << name;
    }
}
