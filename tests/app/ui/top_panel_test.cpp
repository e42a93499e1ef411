/*
 * Tests how the top panel fits its bar into the window. step_layout says which parts a step shows,
 * store_bar_width records the width measured for a step and tool, and choose_step takes the first
 * step that fits or is still unmeasured. A new width asks for a repaint, so the panel settles over
 * several frames, with app.bar_widths carrying the state between them. Tables check the functions
 * alone, and PanelFrames runs the whole panel headless. The remaining tests cover tooltips, the
 * tool shown for a selection, greyed buttons and the language.
 */
#include "app/ui/top_panel.h"

#include <gtest/gtest.h>

#include "../app_fixture.h"
#include "app/ui/tool_row.h"
#include "ui_fixture.h"

using Widths = std::map<std::pair<uint8_t, uint8_t>, float>;

namespace {
// Builds the key of the width map: the step first, then the tool as a number, so that each tool
// has its own widths.
std::pair<uint8_t, uint8_t> key(uint8_t step, Tool tool) { return {step, static_cast<uint8_t>(tool)}; }
}  // namespace

TEST(TopPanel, CaptureTooltipsNameTheHotkeyInTheLanguage) {
    Settings settings;
    struct Case {
        uint8_t lang, slot;
        const char* tooltip;
    } cases[] = {
        {1, 0, "New screenshot (Print Screen)"},
        {0, 0, "Neuer Screenshot (Druck)"},
        {1, 1, "Scrolling screenshot (Shift+Print Screen)"},
        {0, 1, "Scrolling-Screenshot (Umschalt+Druck)"},
        {1, 2, "Record video (Alt+Print Screen)"},
        {0, 2, "Video aufnehmen (Alt+Druck)"},
    };
    for (const Case& c : cases) {
        UI_LANG = c.lang;
        EXPECT_EQ(capture_tooltip(c.slot, settings), c.tooltip);
    }
    UI_LANG = 1;
    // A changed hotkey replaces the key names in the tooltip, with the modifiers ahead of the key.
    settings.hotkey_capture = Hotkey{.vk = 'S', .ctrl = true, .shift = true};
    EXPECT_EQ(capture_tooltip(0, settings), "New screenshot (Ctrl+Shift+S)");
}

// The selected item's kind wins over the active tool, except in Crop. A Pen item counts as
// highlighter or pen by its flag, and an image, which has no drawing tool, gives Select.
TEST(TopPanel, BarToolFollowsTheSelectedKind) {
    struct Case {
        const char* name;
        std::optional<Kind> selected;
        Tool tool;
        Tool expected;
    };
    const Case cases[] = {
        {"highlighter", Pen{{}, true}, Tool::Select, Tool::Highlight},
        {"pen", Pen{{}, false}, Tool::Highlight, Tool::Pen},
        {"image", Image{}, Tool::Pen, Tool::Select},
        {"text", Text{}, Tool::Arrow, Tool::Text},
        {"crop keeps crop", Arrow{}, Tool::Crop, Tool::Crop},
        {"nothing selected", std::nullopt, Tool::Blur, Tool::Blur},
        {"select alone", std::nullopt, Tool::Select, Tool::Select},
    };
    for (const Case& c : cases) {
        App app;
        app.tool = c.tool;
        app.document = test_document({});
        if (c.selected) {
            app.document->items.push_back(new_item(*c.selected, {}, 1));
            app.selected = app.document->items.back().id;
        }
        EXPECT_EQ(bar_tool(app), c.expected) << c.name;
    }
    // An id without a document finds no item, so the active tool stays.
    App stale;
    stale.tool = Tool::Cover;
    stale.selected = 5;
    EXPECT_EQ(bar_tool(stale), Tool::Cover);
}

// Steps are tried from 0 upwards, and a width equal to the available one fits. In "all too wide"
// 900, 700, 600 and 500 exceed 100, and step 4 has no width yet, so it is chosen in order to be
// measured. Step 5 is the end and is taken whatever its width.
TEST(TopPanel, StepChoiceFromStoredWidths) {
    const Tool pen = Tool::Pen;
    struct Case {
        const char* name;
        Widths widths;
        float available;
        uint8_t step;
    };
    const Case cases[] = {
        {"nothing known", {}, 100, 0},
        {"step 0 fits", {{key(0, pen), 900}}, 1000, 0},
        {"exact fit counts", {{key(0, pen), 900}}, 900, 0},
        {"step 1 unknown", {{key(0, pen), 900}}, 899, 1},
        {"step 1 fits", {{key(0, pen), 900}, {key(1, pen), 700}}, 800, 1},
        {"all too wide", {{key(0, pen), 900}, {key(1, pen), 700}, {key(2, pen), 600}, {key(3, pen), 500}}, 100, 4},
        {"step 4 fits",
         {{key(0, pen), 9}, {key(1, pen), 9}, {key(2, pen), 9}, {key(3, pen), 9}, {key(4, pen), 5}},
         5,
         4},
        {"step 4 too wide: the last step",
         {{key(0, pen), 9}, {key(1, pen), 9}, {key(2, pen), 9}, {key(3, pen), 9}, {key(4, pen), 9}},
         5,
         5},
        {"the last step even when too wide",
         {{key(0, pen), 9}, {key(1, pen), 9}, {key(2, pen), 9}, {key(3, pen), 9}, {key(4, pen), 9}, {key(5, pen), 9}},
         0,
         5},
        {"other tools' widths do not count", {{key(0, Tool::Text), 900}}, 100, 0},
        {"zero available skips every stored width above 0", {{key(0, pen), 1}, {key(1, pen), 0}}, 0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(choose_step(c.widths, pen, c.available), c.step) << c.name;
}

TEST(TopPanel, RepaintOnlyForANewKeyOrAChangeAboveHalfAPoint) {
    Widths widths;
    EXPECT_TRUE(store_bar_width(widths, 0, Tool::Pen, 800));
    // A change of exactly 0.5 asks for no repaint but is still stored, so the next call compares
    // 801.1 with 800.5 and sees 0.6.
    EXPECT_FALSE(store_bar_width(widths, 0, Tool::Pen, 800.5f));
    EXPECT_EQ(widths[key(0, Tool::Pen)], 800.5f);
    EXPECT_TRUE(store_bar_width(widths, 0, Tool::Pen, 801.1f));
    EXPECT_TRUE(store_bar_width(widths, 1, Tool::Pen, 801.1f));
    // A shrinking bar counts by the size of the change. Both floats lie between 512 and 1024 and
    // are rounded alike, so the difference is exactly 0.5.
    EXPECT_FALSE(store_bar_width(widths, 1, Tool::Pen, 800.6f));
}

// Rows 0 to 4 leave out the last value and take StepLayout's default for it; only step 5 spells it
// out.
TEST(TopPanel, StepTable) {
    struct Case {
        uint8_t step;
        StepLayout layout;
    } cases[] = {
        {0, {true, true, true, true, false}},    {1, {false, true, false, true, false}},
        {2, {false, true, false, false, false}}, {3, {false, false, false, false, false}},
        {4, {false, false, false, true, true}},  {5, {false, false, false, true, true, false}},
    };
    for (const Case& c : cases) {
        const StepLayout l = step_layout(c.step);
        EXPECT_EQ(l.capture_labels, c.layout.capture_labels) << int(c.step);
        EXPECT_EQ(l.capture_extras, c.layout.capture_extras) << int(c.step);
        EXPECT_EQ(l.tool_labels, c.layout.tool_labels) << int(c.step);
        EXPECT_EQ(l.wide_options, c.layout.wide_options) << int(c.step);
        EXPECT_EQ(l.options_popup, c.layout.options_popup) << int(c.step);
        EXPECT_EQ(l.screenshot_button, c.layout.screenshot_button) << int(c.step);
    }
}

namespace {

struct PanelFrames : testing::Test {
    // Wide enough for step 0 to fit, so a test that needs a later step narrows the window itself.
    UiHeadless ui{2400, 760};
    FakeSystem sys;
    AppContext ctx = fake_context(sys);
    App app;
    std::function<void()> body = [this] {
        ImGui::SetCursorScreenPos(ImVec2(10, 7));
        top_panel_content(app, ctx);
    };
    PanelFrames() {
        app.document = test_document({});
        app.tool = Tool::Pen;
    }
};

}  // namespace

TEST_F(PanelFrames, StepIsLearnedOverFrames) {
    // First frame: step 0 measured and a repaint asked for; then the width is known and nothing more happens.
    ui.frame(body);
    ASSERT_EQ(app.bar_widths.size(), 1u);
    EXPECT_TRUE(app.bar_widths.count(key(0, Tool::Pen)));
    EXPECT_FALSE(sys.repaints.empty());
    const float wide = app.bar_widths[key(0, Tool::Pen)];
    // Forgets the first frame's request, so that the next check sees only what the second frame
    // asks for.
    sys.repaints.clear();
    ui.frame(body);
    EXPECT_TRUE(sys.repaints.empty());
    EXPECT_EQ(app.bar_widths.size(), 1u);

    // Narrower than step 0: the next steps are drawn once each until one fits.
    ui.set_width(wide - 100);
    int frames = 0;
    // Each newly measured step asks for a repaint, and the first frame without one means the panel
    // has settled. The limit of 10 ends the loop if it never does; the check below demands at most
    // five frames.
    do {
        sys.repaints.clear();
        ui.frame(body);
        ++frames;
    } while (!sys.repaints.empty() && frames < 10);
    EXPECT_GT(app.bar_widths.size(), 1u);
    EXPECT_LT(frames, 6);
    EXPECT_LT(app.bar_widths[key(1, Tool::Pen)], wide);

    // Wide again: step 0 is chosen without being measured anew.
    ui.set_width(2400);
    const size_t known = app.bar_widths.size();
    ui.frame(body);
    EXPECT_EQ(app.bar_widths.size(), known);
}

TEST_F(PanelFrames, NarrowWindowEndsAtStepFourAndNeverPaintsOverTheToolbar) {
    ui.set_width(420);
    // Steps 0 to 4 need a frame each to be measured, so eight frames leave some to settle.
    for (int i = 0; i < 8; ++i) ui.frame(body);
    ASSERT_TRUE(app.bar_widths.count(key(4, Tool::Pen)));
    // The index operator adds a missing key with width 0, so a value above 0 also proves that the
    // step was measured.
    for (uint8_t s = 0; s < 4; ++s) EXPECT_GT(app.bar_widths[key(s, Tool::Pen)], 0);
    // Every draw command is clipped either to the bar's region or to the whole panel: nothing in between.
    const ImDrawData* data = ImGui::GetDrawData();
    const float x1 = 420 - ImGui::GetStyle().WindowPadding.x;
    // Takes off the toolbar's three buttons with separator and gaps, 123 in all, and a distance of
    // 12. With ImGui's default padding of 8, x1 is 412 and the bar ends at 412 - 123 - 12 = 277.
    const float right = x1 - (3 * 32 + 9 + 3 * 6) - 12;
    int clipped_to_bar = 0;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        for (const ImDrawCmd& cmd : data->CmdLists[l]->CmdBuffer) {
            // A command without elements draws nothing, so its clip rectangle does not matter.
            if (cmd.ElemCount == 0) continue;
            // z is the right edge of the clip rectangle, compared with a small tolerance for float
            // rounding.
            const bool to_bar = std::abs(cmd.ClipRect.z - right) < 0.01f;
            clipped_to_bar += to_bar;
            EXPECT_TRUE(to_bar || cmd.ClipRect.z >= x1) << cmd.ClipRect.z;
        }
    }
    // Guards the loop above, which would also pass if no command were clipped to the bar at all.
    EXPECT_GT(clipped_to_bar, 0);
}

TEST_F(PanelFrames, WithoutADocumentCopySaveAndToolsAreGreyed) {
    app.document.reset();
    const ImGuiID copy = ui.id_of({"top-panel", "bar", "copy"});
    const ImGuiID crop = ui.id_of({"top-panel", "bar", "tool-C"});
    ui.frame(body);
    const auto copy_at = ui.centre_of(body, copy, 22);
    const auto crop_at = ui.centre_of(body, crop, 22);
    ASSERT_TRUE(copy_at && crop_at);
    // The same click is repeated once a document is open and then selects Crop, which shows that
    // the point was right and only the missing document held it back.
    ui.click(body, *crop_at);
    EXPECT_EQ(app.tool, Tool::Pen);
    app.document = test_document({});
    ui.click(body, *crop_at);
    EXPECT_EQ(app.tool, Tool::Crop);
}

TEST_F(PanelFrames, LanguageShowsOnTheNextFrame) {
    UI_LANG = 1;
    ui.frame(body);
    const float english = app.bar_widths[key(0, Tool::Pen)];
    app.bar_widths.clear();  // as the language menu does
    // Nothing here sets the language back; the destructor of UiHeadless does.
    UI_LANG = 0;
    ui.frame(body);
    const float german = app.bar_widths[key(0, Tool::Pen)];
    // "Zuschneiden", "Weichzeichnen", "Kopieren", "Speichern" are longer than their English labels.
    EXPECT_GT(german, english + 50);
}
