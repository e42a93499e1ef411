/*
 * Pins the colour tables for pens, highlighters and covers, and the rule that decides which swatch
 * is shown as current. expect_palette walks a table and a literal list in step, so the order of
 * the entries counts as much as their names and colours. The swatch cases build on that order,
 * because their expected results are positions in the same tables.
 */
#include "app/palettes.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct Named {
    std::string_view en, de;
    Color color;
};

void expect_palette(std::span<const PaletteColor> palette, std::initializer_list<Named> expected) {
    // Has to abort rather than go on: the loop indexes the palette by the length of the expected
    // list and would read past the end of a shorter table.
    ASSERT_EQ(palette.size(), expected.size());
    size_t i = 0;
    for (const Named& e : expected) {
        SCOPED_TRACE(e.en);
        EXPECT_EQ(palette[i].name_en, e.en);
        EXPECT_EQ(palette[i].name_de, e.de);
        EXPECT_EQ(palette[i].color, e.color);
        ++i;
    }
}

}  // namespace

TEST(Palettes, ColoursAndNamesInSwatchOrder) {
    expect_palette(PEN_COLORS, {{"Red", "Rot", {229, 57, 53, 255}},
                                {"Orange", "Orange", {251, 140, 0, 255}},
                                {"Yellow", "Gelb", {253, 216, 53, 255}},
                                {"Green", "Grün", {67, 160, 71, 255}},
                                {"Turquoise", "Türkis", {0, 172, 178, 255}},
                                {"Blue", "Blau", {30, 136, 229, 255}},
                                {"Pink", "Pink", {236, 64, 122, 255}},
                                {"Black", "Schwarz", {33, 33, 33, 255}},
                                {"White", "Weiß", {255, 255, 255, 255}}});
    expect_palette(HIGHLIGHT_COLORS, {{"Yellow", "Gelb", {255, 235, 59, 255}},
                                      {"Green", "Grün", {118, 255, 122, 255}},
                                      {"Turquoise", "Türkis", {100, 232, 236, 255}},
                                      {"Pink", "Pink", {255, 128, 191, 255}},
                                      {"Orange", "Orange", {255, 183, 77, 255}}});
    expect_palette(COVER_COLORS, {{"Black", "Schwarz", {20, 20, 20, 255}},
                                  {"White", "Weiß", {255, 255, 255, 255}},
                                  {"Gray", "Grau", {128, 128, 128, 255}},
                                  {"Turquoise", "Türkis", {0, 150, 155, 255}}});
}

TEST(Palettes, ShownSwatchMatchesAllFourChannelsElseTheSetting) {
    struct Case {
        std::optional<Color> item;
        // Comes back unclamped when no colour matches: 17 stays 17 although the pens have nine
        // entries, so the result is not always a valid index.
        uint64_t setting;
        uint64_t shown;
    } cases[] = {
        {std::nullopt, 3, 3},               // nothing selected: the setting
        {Color{30, 136, 229, 255}, 0, 5},   // the item's own colour: Blue
        {Color{30, 136, 229, 254}, 2, 2},   // alpha differs: no match, the setting
        {Color{1, 2, 3, 255}, 17, 17},      // no match and a setting outside the palette: no ring at all
        {Color{255, 255, 255, 255}, 0, 8},  // White is the last entry
    };
    for (const Case& c : cases) EXPECT_EQ(shown_swatch(PEN_COLORS, c.item, c.setting), c.shown);
    // There is no setting to fall back on here: the colour is the fourth cover entry, hence 3.
    EXPECT_EQ(matching_swatch(COVER_COLORS, Color{0, 150, 155, 255}), 3u);
    EXPECT_EQ(palette_colors(PaletteKind::Highlight).size(), 5u);
    EXPECT_EQ(palette_colors(PaletteKind::Cover).size(), 4u);
}
