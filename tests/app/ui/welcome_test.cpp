/*
 * Checks the welcome page's layout arithmetic, its shortcut line and its table of four buttons
 * without drawing a frame. The layout functions take plain widths and heights, so each expectation
 * is a number that can be worked out by hand. The texts depend on the current UI language, which
 * the tests choose with a LangScope.
 */
#include "app/ui/welcome.h"

#include <gtest/gtest.h>

#include "ui_lang_scope.h"

namespace {

TEST(Welcome, TopSpaceAndRowIndentFollowThePanel) {
    // The space is 16 % of the height but at least 24: 400 gives 64, while 100 would give 16 and
    // is raised to 24.
    const std::pair<float, float> top[] = {{400, 64}, {100, 24}, {150, 24}, {1000, 160}, {0, 24}};
    for (const auto& [height, space] : top) EXPECT_FLOAT_EQ(welcome_top_space(height), space) << height;
    // Four buttons of 200 with gaps of 12 take 836, and half of what is left is the indent: (1180
    // - 836) / 2 = 172. A page narrower than the row gets 0, not a negative indent.
    const std::pair<float, float> indent[] = {{1180, 172}, {836, 0}, {500, 0}, {838, 1}};
    for (const auto& [width, space] : indent) EXPECT_FLOAT_EQ(welcome_row_indent(width), space) << width;
    // Narrower than four buttons: two rows of two (412 pt), centred; narrower still one a row.
    const struct {
        float width;
        size_t per_row;
        float indent;
    } rows[] = {{836, 4, 0}, {835, 2, 211.5f}, {720, 2, 154}, {412, 2, 0}, {411, 1, 105.5f}, {100, 1, 0}};
    for (const auto& r : rows) {
        EXPECT_EQ(welcome_buttons_per_row(r.width), r.per_row) << r.width;
        EXPECT_FLOAT_EQ(welcome_row_indent(r.width, r.per_row), r.indent) << r.width;
    }
}

TEST(Welcome, ShortcutLineInBothLanguages) {
    Settings settings;
    {
        LangScope english(1);
        EXPECT_EQ(welcome_shortcut_line(settings),
                  "Print Screen for a screenshot  \u00B7  Shift+Print Screen for a scrolling screenshot  \u00B7  "
                  "Alt+Print Screen for a video");
    }
    LangScope german(0);
    settings.hotkey_video = Hotkey{.vk = 'R', .ctrl = true, .shift = true};
    EXPECT_EQ(welcome_shortcut_line(settings),
              "Druck für einen Screenshot  \u00B7  Umschalt+Druck für einen Scrolling-Screenshot  \u00B7  "
              "Strg+Umschalt+R für ein Video");
}

TEST(Welcome, ButtonsHaveTextsInBothLanguagesAndOnlyTheFirstIsAccented) {
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(WELCOME_BUTTONS[i].german.empty());
        EXPECT_FALSE(WELCOME_BUTTONS[i].english.empty());
        EXPECT_EQ(WELCOME_BUTTONS[i].icon.size(), 3u) << "one private-use code point";
        EXPECT_EQ(WELCOME_BUTTONS[i].accent, i == 0);
    }
}

}  // namespace
