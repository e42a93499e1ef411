#include <gtest/gtest.h>

#include <array>
#include <cstdint>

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

constexpr Rgba OPAQUE_BLUE{10, 20, 200, 255};
constexpr Rgba TRANSPARENT{0, 0, 0, 0};

}  // namespace

TEST(Thumbnail, SizeTable) {
    struct Case {
        uint32_t width, height, thumb_width, thumb_height;
    };
    const Case cases[] = {
        {1920, 1080, 320, 180}, {400, 1000, 72, 180},  // exactly 2.5 × as tall: still fitted whole
        {1000, 3000, 200, 180},                        // tall: cut to its top 900 rows first
        {200, 100, 200, 100},   {1, 1, 1, 1},           {5000, 1, 320, 1},  // height raised from 0 to 1
        {10, 100, 10, 9},       {1, 100, 1, 1},         {0, 50, 1, 1},     {1000, 0, 320, 1},
        {0, 0, 1, 1},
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
