/*
 * Checks the texts of the bottom bar in both languages and the way its width is shared out. The
 * functions under test return plain values, so no window or frame is needed.
 */
#include "app/ui/bottom_bar.h"

#include <gtest/gtest.h>

#include "app/tools.h"
#include "support/lang_scope.h"

namespace {

TEST(BottomBar, ZoomLabelRoundsHalfAwayFromZero) {
    // 0.125 gives 12.5 and must read 13, where rounding half to even would give 12. 0.004 gives
    // 0.4 and reads 0.
    const std::pair<float, const char*> cases[] = {
        {1.25f, "125 %"}, {0.125f, "13 %"}, {0.8f, "80 %"},  {1.0f, "100 %"},
        {8.0f, "800 %"},  {0.05f, "5 %"},   {0.004f, "0 %"},
    };
    for (const auto& [zoom, text] : cases) EXPECT_EQ(zoom_label(zoom), text) << zoom;
}

TEST(BottomBar, SizeLabelHasNoGroupingAndTheMultiplicationSign) {
    EXPECT_EQ(size_label(1920, 1080), "1920 \u00D7 1080 px");
    EXPECT_EQ(size_label(1, 65535), "1 \u00D7 65535 px");
}

TEST(BottomBar, EveryToolHasAHintInBothLanguages) {
    for (const ToolEntry& entry : TOOL_ENTRIES) {
        EXPECT_FALSE(entry.hint_de.empty()) << entry.letter;
        EXPECT_FALSE(entry.hint_en.empty()) << entry.letter;
        EXPECT_NE(entry.hint_de, entry.hint_en) << entry.letter;
    }
}

TEST(BottomBar, HintFollowsToolAndLanguage) {
    {
        // The inner block ends the English scope before the German one begins.
        LangScope english(1);
        EXPECT_EQ(tool_hint(Tool::Arrow), "Drag to draw an arrow. Shift: 15\u00B0 steps.");
        EXPECT_EQ(tool_hint(Tool::Cover), "Drag to cover an area.");
    }
    LangScope german(0);
    EXPECT_EQ(tool_hint(Tool::Arrow), "Ziehen zeichnet einen Pfeil. Umschalt: in 15\u00B0-Schritten.");
    // substr counts bytes: the 13 letters and the space take 14, because "ä" is two bytes in
    // UTF-8.
    EXPECT_EQ(tool_hint(Tool::Select).substr(0, 14), "Klicken wählt");
    // A value without a table entry gives an empty hint.
    EXPECT_EQ(tool_hint(static_cast<Tool>(11)), "");
}

TEST(BottomBar, ShortcutLineNamesTheDefaultHotkeysInTheTemplate) {
    const Settings defaults;
    {
        LangScope english(1);
        EXPECT_EQ(status_shortcut_line(defaults),
                  "Screenshot: Print Screen   \u00B7   Scrolling: Shift+Print Screen   \u00B7   Video: Alt+Print "
                  "Screen");
    }
    LangScope german(0);
    EXPECT_EQ(status_shortcut_line(defaults),
              "Screenshot: Druck   \u00B7   Scrolling: Umschalt+Druck   \u00B7   Video: Alt+Druck");
}

TEST(BottomBar, WidthsGoToTheRightGroupThenTheStatusThenTheHint) {
    struct Case {
        const char* name;
        BottomBarNeeds needs;
        BottomBarWidths expected;
    };
    // Right group 200, spacing 6, gap 10; status line fixed part = title 100 + 6 + size 80 + 6 + 10 = 202.
    const Case cases[] = {
        {"everything fits", {1000, 200, 6, 150, 100, 80, 10, 300}, {150, 300}},
        {"the hint is cut to what is left", {800, 200, 6, 150, 100, 80, 10, 300}, {150, 800 - 200 - 156 - 6 - 202}},
        {"a long status leaves nothing for the hint", {800, 200, 6, 2000, 100, 80, 10, 300}, {594, 0}},
        {"title and size are never cut, the hint is", {450, 200, 6, 0, 100, 80, 10, 300}, {0, 42}},
        {"no status, no document", {500, 200, 6, 0, 0, 0, 10, 0}, {0, 0}},
        {"narrower than the right group", {150, 200, 6, 50, 100, 80, 10, 300}, {0, 0}},
    };
    for (const Case& c : cases) {
        const BottomBarWidths got = allot_bottom_widths(c.needs);
        EXPECT_FLOAT_EQ(got.status, c.expected.status) << c.name;
        EXPECT_FLOAT_EQ(got.hint, c.expected.hint) << c.name;
    }
}

}  // namespace
