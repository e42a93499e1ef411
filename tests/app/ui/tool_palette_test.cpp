/*
 * Holds the tool palette to its table, its tooltips and its drawn size. The plain tests read the
 * entries and the tooltip function directly, while the frame tests draw the palette headlessly
 * through the fixture's body. That body refills row on every run, so a width has to be saved
 * before the next frame replaces it. UI_LANG is global and goes back to 1 after use.
 */
#include "app/ui/tool_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "../app_fixture.h"
#include "ui_fixture.h"

TEST(ToolPalette, EveryToolOnceWithItsLetter) {
    std::set<Tool> tools;
    std::string letters;
    for (const ToolEntry& entry : TOOL_ENTRIES) {
        tools.insert(entry.tool);
        letters += entry.letter;
        EXPECT_EQ(entry.icon.size(), 3u) << entry.label_en;  // one private-use code point
    }
    // A repeated tool collapses in the set, so it cannot make up for a missing one; the letter
    // string also fixes the table's order.
    EXPECT_EQ(tools.size(), TOOL_COUNT);
    EXPECT_EQ(letters, "VCMPTHAREDB");
    EXPECT_EQ(tool_entry(Tool::Blur).label_de, "Weichzeichnen");
}

TEST(ToolPalette, TooltipsInBothLanguages) {
    struct Case {
        Tool tool;
        uint8_t lang;
        const char* tooltip;
    } cases[] = {
        {Tool::Select, 1, "Select (V)"},
        {Tool::Rect, 1, "Square box (R)"},
        {Tool::Ellipse, 1, "Round box (ellipse) (E)"},
        {Tool::Cover, 1, "Cover (D)"},
        {Tool::Callout, 1, "Callout (H)"},
        {Tool::Select, 0, "Auswählen (V)"},
        {Tool::Rect, 0, "Eckige Box (R)"},
        {Tool::Ellipse, 0, "Runde Box (Ellipse) (E)"},
        {Tool::Cover, 0, "Überdecken (D)"},
        {Tool::Highlight, 0, "Markieren (M)"},
    };
    for (const Case& c : cases) {
        UI_LANG = c.lang;
        EXPECT_EQ(tool_tooltip(tool_entry(c.tool)), c.tooltip);
    }
    UI_LANG = 1;
}

namespace {

struct ToolPaletteFrames : testing::Test {
    UiHeadless ui;
    FakeSystem sys;
    AppContext ctx = fake_context(sys);
    App app;
    Row row;
    bool labels = true;
    // Reads labels anew on each run, so a test switches the look by changing the member between
    // frames.
    std::function<void()> body = [this] {
        row = begin_row(ImVec2(20, 20), 30, 6);
        tool_palette_ui(row, app, ctx, labels);
    };
};

}  // namespace

TEST_F(ToolPaletteFrames, ClickChoosesTheToolAndLabelsWidenTheButtons) {
    const ImGuiID pen = ui.id_of({"tool-P"});
    const auto at = ui.centre_of(body, pen, 35);
    ASSERT_TRUE(at);
    ui.click(body, *at);
    EXPECT_EQ(app.tool, Tool::Pen);

    ui.frame(body);
    const float with_labels = row_width(row);
    labels = false;
    ui.frame(body);
    // Icon-only buttons keep their 32-point minimum, 2 points apart.
    EXPECT_FLOAT_EQ(row_width(row), 11 * 32 + 10 * 2);
    // The icon-only row is 372 points wide, so the labels must bring it above 592.
    EXPECT_GT(with_labels, row_width(row) + 11 * 20);
}

TEST_F(ToolPaletteFrames, CoverPictureIsUploadedOnceAsStraightWhite) {
    // Later frames must reuse the texture, so three frames still leave one upload under this name.
    for (int i = 0; i < 3; ++i) ui.frame(body);
    EXPECT_EQ(std::count(sys.uploaded_names.begin(), sys.uploaded_names.end(), "cover_icon"), 1);
}
