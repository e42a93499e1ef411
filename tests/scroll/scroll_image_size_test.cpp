// What the scrolling capture may make and what the decoders read back must agree: a capture the program saved in
// its history has to open again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "support/temp_folder.h"
#include "images/image_files.h"
#include "images/png.h"
#include "scroll/scroll_model.h"

namespace {

// The tallest image the loop can hand on for an area of width x height: it takes another step while the rows so far
// are at most MAX_SCROLL_ROWS and scroll_image_may_grow allows it, and a step adds less than a frame.
uint64_t tallest_capture(uint32_t width, uint32_t height) {
    const uint64_t fits = MAX_DECODED_PIXELS / width;
    if (!scroll_image_may_grow(height, width, height)) return height;  // not a single step
    const uint64_t last_step_at = std::min<uint64_t>(MAX_SCROLL_ROWS, fits - height);
    return last_step_at + height;
}

}  // namespace

TEST(ScrollImageSize, NoCaptureOutgrowsTheDecoderBudget) {
    const struct {
        uint32_t width, height;
    } areas[] = {{4, 1000}, {1920, 1080}, {3840, 2160}, {3840, 4001}, {7680, 2160}, {11520, 4320}, {16384, 8192}};
    for (const auto& area : areas) {
        const uint64_t rows = tallest_capture(area.width, area.height);
        EXPECT_LE(rows * area.width, MAX_DECODED_PIXELS) << area.width << " x " << area.height;
    }
    // A 4K monitor's full height still reaches the 40,000 rows of the row limit.
    EXPECT_TRUE(scroll_image_may_grow(MAX_SCROLL_ROWS, 3840, 2160));
    EXPECT_GT(tallest_capture(3840, 2160), MAX_SCROLL_ROWS);
}

TEST(ScrollImageSize, MayGrowWhileOneMoreFrameFits) {
    const uint64_t rows_at_4k = MAX_DECODED_PIXELS / 3840;
    EXPECT_TRUE(scroll_image_may_grow(rows_at_4k - 1000, 3840, 1000));
    EXPECT_FALSE(scroll_image_may_grow(rows_at_4k - 999, 3840, 1000));
    EXPECT_FALSE(scroll_image_may_grow(1000, 16384, 16384));
}

// The largest image the scrolling capture can make, 3840 wide and the whole budget tall, is written as the history
// writes it and opens again.
TEST(ScrollImageSize, LargestCaptureIsWrittenAndReadBack) {
    const uint32_t width = 3840;
    const uint32_t height = static_cast<uint32_t>(tallest_capture(width, 4001));
    ASSERT_EQ(uint64_t{width} * height, MAX_DECODED_PIXELS);
    RgbaBitmap image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    // Every row tells its number, so a lost or repeated row shows.
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = image.pixels.data() + size_t{y} * width * 4;
        for (uint32_t x = 0; x < width; x += 64) {
            row[size_t{x} * 4] = static_cast<uint8_t>(y);
            row[size_t{x} * 4 + 1] = static_cast<uint8_t>(y >> 8);
            row[size_t{x} * 4 + 2] = static_cast<uint8_t>(x >> 6);
        }
        for (uint32_t x = 0; x < width; ++x) row[size_t{x} * 4 + 3] = 255;
    }
    TempFolder folder;
    ASSERT_TRUE(write_png(folder / "tall.png", image).ok());
    {
        Result<RgbaBitmap> read = load_image_file(folder / "tall.png");
        ASSERT_TRUE(read.ok()) << read.error;
        EXPECT_EQ(read.value->width, width);
        EXPECT_EQ(read.value->height, height);
        EXPECT_TRUE(read.value->pixels == image.pixels);
    }
}
