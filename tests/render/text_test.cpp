// Text without an annotation font: this process's fonts folder is empty.
#include "render/text.h"

#include <gtest/gtest.h>

#include "font_folder.h"
#include "render/font.h"

namespace {

const WindowsFolder NO_FONT{std::nullopt};

std::array<uint8_t, 4> pixel(const RgbaBitmap& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.pixels.data() + (size_t{y} * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(TextWithoutFont, LayoutHasNoLines) {
    ASSERT_EQ(annot_font(), nullptr);
    const TextLayout layout = layout_text("ab\ncd", 20);
    EXPECT_TRUE(layout.lines.empty());
    EXPECT_EQ(layout.width, 0.0f);
    EXPECT_FLOAT_EQ(layout.line_height, 24.0f);
}

TEST(TextWithoutFont, BoxedBoxStillDrawnWithItsBorder) {
    struct Case {
        float scale;
        uint32_t width, height, border;
    };
    for (const Case& c : {Case{1, 28, 36, 2}, Case{2, 56, 71, 4}}) {
        const RgbaBitmap box = rasterize_text("ab", 20, Color{200, 0, 0, 255}, TextStyle{TextStyle::Boxed}, c.scale);
        ASSERT_EQ(box.width, c.width);
        ASSERT_EQ(box.height, c.height);
        const uint32_t mid_y = c.height / 2;
        EXPECT_EQ(pixel(box, c.width / 2, mid_y), (std::array<uint8_t, 4>{255, 255, 255, 255}));  // white inside
        // The border fills the outermost c.border columns, a little soft at its inner edge.
        EXPECT_EQ(pixel(box, 0, mid_y), (std::array<uint8_t, 4>{200, 0, 0, 255}));
        EXPECT_EQ(pixel(box, c.border - 1, mid_y), (std::array<uint8_t, 4>{200, 0, 0, 255}));
        EXPECT_EQ(pixel(box, c.border + 1, mid_y), (std::array<uint8_t, 4>{255, 255, 255, 255}));
        EXPECT_LT(pixel(box, 0, 0)[3], 64);  // the rounded corner (radius 7 × scale) leaves the corner clear
    }
}

TEST(TextWithoutFont, TextColourWithoutAlphaLeavesOnlyTheWhiteBox) {
    const RgbaBitmap box = rasterize_text("ab", 20, Color{200, 0, 0, 0}, TextStyle{TextStyle::Boxed}, 1);
    // The white box is inset by half the border: the outermost column is left clear.
    EXPECT_EQ(pixel(box, 0, 18), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(pixel(box, 1, 18), (std::array<uint8_t, 4>{255, 255, 255, 255}));
}

TEST(TextWithoutFont, OversizedBoxIsOneTransparentPixel) {
    const RgbaBitmap box = rasterize_text("x", 1.0e6f, Color{0, 0, 0, 255}, TextStyle{TextStyle::Filled}, 1);
    EXPECT_EQ(box.width, 1u);
    EXPECT_EQ(box.height, 1u);
    EXPECT_EQ(box.pixels, (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(CalloutTextColor, DarkOnLightFillsWhiteOnDarkOnes) {
    const Color dark{33, 33, 33, 255}, white{255, 255, 255, 255};
    const std::pair<Color, Color> cases[] = {
        {{255, 235, 59, 255}, dark},                                // L ≈ 220.9
        {{229, 57, 53, 255}, white},                                // L ≈ 108.0
        {{170, 170, 170, 255}, white},                              // L = 170 exactly
        {{171, 170, 170, 255}, dark},  {{255, 255, 255, 0}, dark},  // alpha is ignored
    };
    for (const auto& [fill, expected] : cases) EXPECT_EQ(callout_text_color(fill), expected) << int(fill.r);
}

TEST(BlankText, UnicodeWhiteSpaceOnly) {
    const std::pair<const char*, bool> cases[] = {
        {"", true},       {"   ", true},
        {"\t\n\r", true}, {"\xC2\xA0\xE3\x80\x80", true},  // no-break space, ideographic
        {" a ", false},   {"\xE2\x80\x8B", false},         // zero-width space is not white space
        {"\xFF", false},
    };
    for (const auto& [text, blank] : cases) EXPECT_EQ(is_blank_text(text), blank) << text;
}

}  // namespace
