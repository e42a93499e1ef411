/*
 * Drives tools_and_options_ui through headless ImGui frames and checks the row's width, its popup
 * and the state left in App. Tests change the fixture's members and replay body, which starts a
 * new row each time, so a change counts from the next frame. Widgets are found by hovering along y
 * = 25, the middle of a row that starts at 10 and is 30 high.
 */
#include "app/ui/tool_row.h"

#include <gtest/gtest.h>

#include "../app_fixture.h"
#include "app/key_codes.h"
#include "app/ui/options_bar.h"
#include "ui_fixture.h"

namespace {

struct ToolRowFrames : testing::Test {
    UiHeadless ui;
    FakeSystem sys;
    AppContext ctx = fake_context(sys);
    App app;
    uint8_t step = 4;
    bool enabled = true;
    Row row;
    std::function<void()> body = [this] {
        row = begin_row(ImVec2(10, 10), 30, 6);
        tools_and_options_ui(row, enabled, app, ctx, step == 0, step);
    };
    ToolRowFrames() { app.document = test_document({}); }
    ImGuiID popup_button() { return ui.id_of({"colour-and-size"}); }
    bool popup_open() {
        bool open = false;
        // The popup's id depends on the window and id stack, so the question is asked inside the
        // panel, right after body has drawn the row.
        ui.frame([&] {
            body();
            open = ImGui::IsPopupOpen("colour-and-size-popup");
        });
        return open;
    }
};

}  // namespace

TEST_F(ToolRowFrames, StepFourWithNothingToShowEndsWithThePalette) {
    app.tool = Tool::Select;
    ui.frame(body);
    const float palette_only = row_width(row);
    EXPECT_FALSE(ui.find(body, popup_button(), 25));
    app.tool = Tool::Crop;
    ui.frame(body);
    // Crop adds 6 + 9 + 6 + 32 = 53 to the palette's width; 6 is the gap given to begin_row.
    EXPECT_FLOAT_EQ(row_width(row), palette_only + 6 + 9 + 6 + 32);
    EXPECT_TRUE(app.wide_options);
}

TEST_F(ToolRowFrames, ColourAndSizeButtonTogglesItsPopup) {
    app.tool = Tool::Pen;
    const auto at = ui.centre_of(body, popup_button(), 25);
    ASSERT_TRUE(at);
    ui.click(body, *at);
    EXPECT_TRUE(popup_open());
    // The press outside-the-popup closes it and its release over the button must not open it again.
    ui.click(body, *at);
    EXPECT_FALSE(popup_open());
    ui.click(body, *at);
    EXPECT_TRUE(popup_open());
}

TEST_F(ToolRowFrames, WideOptionsFollowTheStep) {
    app.tool = Tool::Pen;
    for (uint8_t s : {0, 1, 2, 3}) {
        step = s;
        ui.frame(body);
        EXPECT_EQ(app.wide_options, s < 2) << int(s);
    }
}

TEST_F(ToolRowFrames, WithoutADocumentNothingReacts) {
    enabled = false;
    app.document.reset();
    app.tool = Tool::Pen;
    step = 1;
    const auto at = ui.centre_of(body, ui.id_of({"tool-C"}), 25);
    ASSERT_TRUE(at);
    ui.click(body, *at);
    EXPECT_EQ(app.tool, Tool::Pen);
}

TEST_F(ToolRowFrames, EscapeClosesThePopupAndGoesNoFurther) {
    app.tool = Tool::Pen;
    const auto at = ui.centre_of(body, popup_button(), 25);
    ASSERT_TRUE(at);
    ui.click(body, *at);
    ASSERT_TRUE(popup_open());
    // The key is put in by hand for one frame; the popup has to take it out of the list.
    ctx.input.key_presses = {vk::ESCAPE};
    ui.frame(body);
    EXPECT_TRUE(ctx.input.key_presses.empty()) << "the shortcuts would clear the selection with it";
    EXPECT_FALSE(popup_open());
}
