#include "render/blur.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A row of grey pixels (all four channels equal) with the given values.
std::vector<uint8_t> grey_row(const std::vector<uint8_t>& values) {
    std::vector<uint8_t> pixels;
    for (uint8_t v : values) pixels.insert(pixels.end(), {v, v, v, v});
    return pixels;
}

std::vector<uint8_t> channel(const std::vector<uint8_t>& pixels, int c) {
    std::vector<uint8_t> values;
    for (size_t i = c; i < pixels.size(); i += 4) values.push_back(pixels[i]);
    return values;
}

TEST(BoxBlur, WorkedRows) {
    struct Case {
        std::vector<uint8_t> row;
        uint32_t radius;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {{0, 255}, 1, {122, 131}},
        {{255, 0}, 1, {131, 122}},
        // Each division rounds down, so the total shrinks a little.
        {{0, 0, 0, 255, 0, 0, 0}, 1, {9, 28, 56, 65, 56, 28, 9}},
        {{7, 7, 7, 7}, 1000, {7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels = grey_row(c.row);
        const auto w = static_cast<uint32_t>(c.row.size());
        blur_region(pixels, w, 0, 0, w, 1, c.radius);
        for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(channel(pixels, ch), c.expected) << "radius " << c.radius;
    }
}

TEST(BoxBlur, ColumnEqualsRow) {
    // The vertical pass works like the horizontal one; a one-pixel-wide column is blurred only vertically.
    std::vector<uint8_t> column = grey_row({0, 0, 0, 255, 0, 0, 0});
    blur_region(column, 1, 0, 0, 1, 7, 1);
    EXPECT_EQ(channel(column, 0), (std::vector<uint8_t>{9, 28, 56, 65, 56, 28, 9}));
}

TEST(BoxBlur, NothingOutsideTheRectangleIsReadOrWritten) {
    // A 6 × 3 image: the rectangle (1, 1, 4, 1) between columns of 255 that must not bleed in.
    std::vector<uint8_t> pixels = grey_row({9, 9, 9, 9, 9, 9, 255, 0, 0, 0, 255, 255, 9, 9, 9, 9, 9, 9});
    const std::vector<uint8_t> before = pixels;
    blur_region(pixels, 6, 1, 1, 4, 1, 3);
    for (int x : {0, 5}) EXPECT_EQ(pixels[(6 + x) * 4], 255);
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(pixels[x * 4], 9);
        EXPECT_EQ(pixels[(12 + x) * 4], 9);
    }
    EXPECT_NE(pixels, before);
}

TEST(BoxBlur, HugeRadiusAveragesTowardsTheEdges) {
    // With r far beyond the row, each window is almost all repeated edge pixels: r + 1 + (r − 1) copies in all,
    // so the result is the mean of the two ends, rounded down three times over.
    std::vector<uint8_t> pixels = grey_row({0, 100, 200});
    blur_region(pixels, 3, 0, 0, 3, 1, 4'000'000'000u);
    for (uint8_t v : channel(pixels, 0)) EXPECT_NEAR(v, 99, 1);
}

TEST(BoxBlur, ZeroSizeOrRadiusChangesNothing) {
    const std::vector<uint8_t> original = grey_row({0, 255, 0});
    for (auto [w, h, r] : {std::tuple{0u, 1u, 1u}, {3u, 0u, 1u}, {3u, 1u, 0u}}) {
        std::vector<uint8_t> pixels = original;
        blur_region(pixels, 3, 0, 0, w, h, r);
        EXPECT_EQ(pixels, original);
    }
}

TEST(BoxBlur, RectangleBeyondTheBufferIsCut) {
    std::vector<uint8_t> pixels = grey_row({0, 255});
    blur_region(pixels, 2, 0, 0, 50, 50, 1);
    EXPECT_EQ(channel(pixels, 0), (std::vector<uint8_t>{122, 131}));
}

}  // namespace
