#include "render/blur.h"

#include <gtest/gtest.h>

#include <algorithm>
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

namespace {

// Three rounds of the box blur written the plain way: every output a clamped window sum divided down.
void plain_blur(std::vector<uint8_t>& pixels, uint32_t stride_px, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h,
                int r) {
    std::vector<uint8_t> copy;
    auto at = [&](std::vector<uint8_t>& p, uint32_t x, uint32_t y, int c) -> uint8_t& {
        return p[((size_t{y0} + y) * stride_px + x0 + x) * 4 + c];
    };
    for (int round = 0; round < 3; ++round)
        for (bool vertical : {false, true}) {
            copy = pixels;
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    for (int c = 0; c < 4; ++c) {
                        uint32_t sum = 0;
                        for (int k = -r; k <= r; ++k) {
                            const int64_t along = int64_t{vertical ? y : x} + k;
                            const auto clamped =
                                static_cast<uint32_t>(std::clamp<int64_t>(along, 0, int64_t{vertical ? h : w} - 1));
                            sum += vertical ? at(copy, x, clamped, c) : at(copy, clamped, y, c);
                        }
                        at(pixels, x, y, c) = static_cast<uint8_t>(sum / (2 * r + 1));
                    }
        }
}

}  // namespace

TEST(BoxBlur, ALargeRectangleWorkedOnInBandsEqualsThePlainBlur) {
    // Large enough that the passes are shared among threads, inside a larger buffer so the bands have a stride.
    constexpr uint32_t W = 720, H = 470;
    std::vector<uint8_t> pixels(size_t{W} * H * 4);
    uint32_t state = 12345;
    for (uint8_t& p : pixels) p = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    std::vector<uint8_t> expected = pixels;
    plain_blur(expected, W, 10, 7, 700, 450, 4);
    blur_region(pixels, W, 10, 7, 700, 450, 4);
    ASSERT_EQ(pixels.size(), expected.size());
    for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], expected[i]) << "byte " << i;
}
