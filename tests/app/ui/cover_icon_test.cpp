/*
 * Checks the generated cover icon pixel by pixel, then its conversion for upload. make_cover_icon
 * yields 96 by 96 white pixels with premultiplied alpha, and cover_icon_bitmap has to return the
 * same shape with straight alpha.
 */
#include "app/ui/cover_icon.h"

#include <gtest/gtest.h>

namespace {
// Four bytes per pixel, row by row, with alpha last: column 48, row 48 is byte (48 * 96 + 48) * 4
// + 3 = 18627. There is no bounds check, so both coordinates must stay below 96.
uint8_t alpha_at(const std::vector<uint8_t>& icon, int column, int row) {
    return icon[(static_cast<size_t>(row) * COVER_ICON_SIZE + column) * 4 + 3];
}
}  // namespace

TEST(CoverIcon, PixelTable) {
    const std::vector<uint8_t> icon = make_cover_icon();
    ASSERT_EQ(icon.size(), 96u * 96 * 4);
    struct Case {
        int column, row;
        uint8_t alpha;
    } cases[] = {
        {48, 48, 255},                                // inside the block
        {4, 4, 0},                                    // above the first bar
        {10, 11, 255}, {85, 16, 255}, {47, 13, 255},  // the first bar, full rows
        {10, 10, 127}, {85, 17, 127},                 // its half-covered edge rows
        {9, 13, 0},    {86, 13, 0},                   // beyond its ends
        {42, 34, 0},                                  // the clearance gap between a middle bar and the block
        {20, 82, 255}, {60, 82, 0},                   // the last bar stops at 14 units
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
        EXPECT_EQ(alpha_at(icon, c.column, c.row), c.alpha);
    }
    // Walks the whole first bar, 76 columns wide, so that a hole between the sampled points shows
    // up. Rows 10 and 17 are half covered, and 127 is 127.5 cut down.
    for (int column = 10; column <= 85; ++column) {
        for (int row = 11; row <= 16; ++row) ASSERT_EQ(alpha_at(icon, column, row), 255) << column << "," << row;
        ASSERT_EQ(alpha_at(icon, column, 10), 127) << column;
        ASSERT_EQ(alpha_at(icon, column, 17), 127) << column;
    }
}

TEST(CoverIcon, PremultipliedWhiteBecomesStraightWhiteForUpload) {
    const std::vector<uint8_t> premultiplied = make_cover_icon();
    const RgbaBitmap straight = cover_icon_bitmap();
    ASSERT_EQ(straight.width, 96u);
    ASSERT_EQ(straight.pixels.size(), premultiplied.size());
    for (size_t i = 0; i < premultiplied.size(); i += 4) {
        const uint8_t a = premultiplied[i + 3];
        ASSERT_TRUE(premultiplied[i] == a && premultiplied[i + 1] == a && premultiplied[i + 2] == a);
        // Premultiplied white at alpha 127 is stored as 127, 127, 127, 127 and becomes 255, 255,
        // 255, 127. Fully transparent pixels have no colour to recover and stay 0.
        const uint8_t expected = a ? 255 : 0;
        ASSERT_EQ(straight.pixels[i], expected);
        ASSERT_EQ(straight.pixels[i + 2], expected);
        ASSERT_EQ(straight.pixels[i + 3], a);
    }
}
