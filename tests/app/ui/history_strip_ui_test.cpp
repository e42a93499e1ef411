// The strip drawn in headless frames: a click opens, the context menu's Delete records the entry, the wheel scrolls
// a long history sideways.
#include <gtest/gtest.h>

#include "../app_fixture.h"
#include "app/key_codes.h"
#include "app/ui/history_strip.h"
#include "ui_fixture.h"

namespace {

class StripFrames : public testing::Test {
protected:
    void SetUp() override {
        app.history_ids = {"20250302-100000-000", "20250301-100000-000"};
        for (const HistoryId& id : app.history_ids) app.thumbnails.emplace(id, std::nullopt);
    }
    void body() {
        ImGui::BeginChild("strip-panel", ImVec2(600, 102));
        history_strip_ui(app, ctx, actions);
        ImGui::EndChild();
    }
    void frame(std::optional<ImVec2> mouse, int button = -1) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse ? *mouse : ImVec2(-10000, -10000);
        for (int b = 0; b < 2; ++b) io.MouseDown[b] = b == button;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("##panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        body();
        ImGui::End();
        ImGui::Render();
    }
    void click(ImVec2 at, int button) {
        frame(at);
        frame(at, button);
        frame(at);
    }
    UiHeadless ui{800, 400};
    FakeSystem sys;
    AppContext ctx = fake_context(sys);
    App app;
    HistoryStripActions actions;
};

TEST_F(StripFrames, AClickOpensAndTheMenuDeletes) {
    // The panel's padding (8, 8), then the second cell 160 to the right.
    const ImVec2 second(8 + 160 + 75, 8 + 40);
    click(second, 0);
    EXPECT_EQ(actions.open, app.history_ids[1]);
    actions = {};

    click(second, 1);
    frame(second);  // a popup measures itself in its first frame and shows from the next
    const ImGuiWindow* menu = nullptr;
    for (ImGuiWindow* window : GImGui->Windows)
        if ((window->Flags & ImGuiWindowFlags_Popup) && window->Active) menu = window;
    ASSERT_NE(menu, nullptr) << "no context menu";
    EXPECT_FALSE(actions.any());
    // Delete is the last row, right above the bottom padding.
    const ImVec2 remove(menu->Pos.x + 40, menu->Pos.y + menu->Size.y - menu->WindowPadding.y - 6);
    click(remove, 0);
    EXPECT_EQ(actions.remove, app.history_ids[1]);
    EXPECT_FALSE(actions.open);
}

TEST_F(StripFrames, EscapeClosesTheMenuAndGoesNoFurther) {
    const ImVec2 second(8 + 160 + 75, 8 + 40);
    click(second, 1);
    frame(second);
    const auto menu_open = [] {
        for (ImGuiWindow* window : GImGui->Windows)
            if ((window->Flags & ImGuiWindowFlags_Popup) && window->Active) return true;
        return false;
    };
    ASSERT_TRUE(menu_open());
    ctx.input.key_presses = {vk::ESCAPE};
    frame(second);
    EXPECT_TRUE(ctx.input.key_presses.empty()) << "the shortcuts would clear the selection with it";
    frame(second);
    EXPECT_FALSE(menu_open());
    EXPECT_FALSE(actions.any());
}

TEST_F(StripFrames, ThePlainWheelScrollsALongHistorySideways) {
    app.history_ids.clear();
    for (int day = 10; day < 22; ++day) app.history_ids.push_back("202503" + std::to_string(day) + "-100000-000");
    for (const HistoryId& id : app.history_ids) app.thumbnails.emplace(id, std::nullopt);
    const ImVec2 over(300, 8 + 40);
    const auto scroll_after = [&](float notches) {
        ImGui::GetIO().MouseWheel = notches;
        frame(over);
        ImGui::GetIO().MouseWheel = 0;
        frame(over);  // a scroll asked for in one frame is applied when the area begins in the next
        for (ImGuiWindow* window : GImGui->Windows)
            if ((window->Flags & ImGuiWindowFlags_ChildWindow) &&
                std::string(window->Name).find("##recent-strip") != std::string::npos)
                return window->Scroll.x;
        ADD_FAILURE() << "no strip area";
        return -1.0f;
    };
    frame(over);
    EXPECT_EQ(scroll_after(0), 0);
    const float forward = scroll_after(-2);  // towards the user: on to older entries
    EXPECT_GT(forward, 0);
    EXPECT_LT(scroll_after(1), forward);
    EXPECT_EQ(scroll_after(5), 0);
}

}  // namespace
