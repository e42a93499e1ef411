// The main menu drawn in headless frames: opened by its button, Deutsch chosen in the Language submenu.
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "../app_fixture.h"
#include "app/ui/main_menu.h"
#include "app/ui/page_widgets.h"
#include "ui_fixture.h"
#include "ui_lang_scope.h"

namespace {

// Draws one full-screen window per frame with the menu in it. Tests move the pointer by calling
// frame, and since ImGui settles hovering and popups over several frames, many steps are repeated
// before anything is checked.
class MenuFrames : public testing::Test {
protected:
    // The flag for the button click belongs to a single frame: the tests pass true once to open
    // the menu and leave it false from then on.
    void frame(ImVec2 at, bool down, bool button_clicked = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("##panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        ImGui::Button("menu", ImVec2(36, 30));
        main_menu_popup(app, ctx, button_clicked);
        ImGui::End();
        ImGui::Render();
    }
    // Counts only the active popups in ImGui's window order, so depth 0 is the menu and depth 1
    // its open submenu. The counter goes up only for windows that passed the first two tests.
    // Returns null when fewer popups are open, which the tests also use to check that one has
    // closed.
    const ImGuiWindow* popup(int depth) {
        int found = 0;
        for (ImGuiWindow* window : GImGui->Windows)
            if ((window->Flags & ImGuiWindowFlags_Popup) && window->Active && found++ == depth) return window;
        return nullptr;
    }
    UiHeadless ui{900, 700};
    FakeSystem sys;
    AppContext ctx = fake_context(sys);
    App app;
    LangScope english{1};
};

TEST_F(MenuFrames, DeutschInTheLanguageSubmenuSwitchesTheLanguage) {
    const ImVec2 away(800, 600);
    frame(away, false, true);
    frame(away, false);
    frame(away, false);
    const ImGuiWindow* menu = popup(0);
    ASSERT_NE(menu, nullptr);
    // Hover down the rows until the submenu shows.
    std::optional<float> language_y;
    // Steps of 3 are smaller than a row, so the sweep cannot jump over the Language row.
    for (float y = menu->Pos.y + 8; y < menu->Pos.y + menu->Size.y && !language_y; y += 3) {
        // The second frame at the same point gives the submenu time to appear before the sweep
        // moves on.
        frame(ImVec2(menu->Pos.x + 60, y), false);
        frame(ImVec2(menu->Pos.x + 60, y), false);
        if (popup(1)) language_y = y;
    }
    ASSERT_TRUE(language_y) << "no Language submenu";
    const ImGuiWindow* sub = popup(1);
    // Crosses into the submenu at the height of its own row; a slanted path could hover a
    // neighbouring row and close it.
    frame(ImVec2(sub->Pos.x + 30, *language_y), false);
    const float row = ImGui::GetTextLineHeight() + ImGui::GetStyle().ItemSpacing.y;
    // One and a half rows below the padding is the middle of the second row, which is Deutsch.
    const ImVec2 deutsch(sub->Pos.x + 30, sub->Pos.y + sub->WindowPadding.y + row * 1.5f);
    frame(deutsch, false);
    frame(deutsch, false);
    // Pressed in one frame and released in the next, after two frames of hovering, since the entry
    // reacts to a whole click.
    frame(deutsch, true);
    frame(deutsch, false);
    EXPECT_EQ(app.settings.lang, Lang::De);
    EXPECT_EQ(UI_LANG.load(), 0);
    frame(away, false);
    EXPECT_EQ(popup(0), nullptr) << "the choice closes the menu";
}

// Escape closes the topmost open menu first, and the key goes no further.
TEST_F(MenuFrames, EscapeClosesTheSubmenuThenTheMenu) {
    const ImVec2 away(800, 600);
    frame(away, false, true);
    frame(away, false);
    const ImGuiWindow* menu = popup(0);
    ASSERT_NE(menu, nullptr);
    std::optional<ImVec2> language;
    for (float y = menu->Pos.y + 8; y < menu->Pos.y + menu->Size.y && !language; y += 3) {
        frame(ImVec2(menu->Pos.x + 60, y), false);
        frame(ImVec2(menu->Pos.x + 60, y), false);
        if (popup(1)) language = ImVec2(menu->Pos.x + 60, y);
    }
    ASSERT_TRUE(language) << "no Language submenu";
    // On the submenu's own rows, so that hovering its row in the menu does not open it again.
    const ImGuiWindow* sub = popup(1);
    const ImVec2 inside(sub->Pos.x + 30, sub->Pos.y + sub->Size.y - 8);
    frame(inside, false);
    // Set by hand for one frame; the menu has to empty the list itself, or the shortcuts would see
    // the same Escape.
    ctx.input.key_presses = {VK_ESC};
    frame(inside, false);
    EXPECT_TRUE(ctx.input.key_presses.empty()) << "the Escape was used up";
    // The popups are looked at one frame later, when the closed one is no longer active.
    frame(away, false);
    EXPECT_NE(popup(0), nullptr) << "the menu stays";
    EXPECT_EQ(popup(1), nullptr) << "the submenu closed";
    ctx.input.key_presses = {VK_ESC};
    frame(away, false);
    EXPECT_TRUE(ctx.input.key_presses.empty());
    frame(away, false);
    EXPECT_EQ(popup(0), nullptr) << "then the menu closed";
}

}  // namespace
