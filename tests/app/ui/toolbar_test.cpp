/*
 * Checks the toolbar's rules for enabling, showing and labelling buttons on a bare App, then the
 * drawn buttons in headless frames. The drawn tests lay the row leftwards from x = 1170, find a
 * button through its id by hovering, click it and read the effect from App or the fake system.
 */
#include "app/ui/toolbar.h"

#include <gtest/gtest.h>

#include "../app_fixture.h"
#include "ui_fixture.h"

TEST(Toolbar, EnableRulesFollowTheStacksAlone) {
    App app;
    EXPECT_FALSE(toolbar_enabled(app, Command::Undo));
    EXPECT_FALSE(toolbar_enabled(app, Command::Redo));
    EXPECT_TRUE(toolbar_enabled(app, Command::Settings));
    EXPECT_TRUE(toolbar_enabled(app, Command::DeleteSelected));
    app.undo_stack.emplace_back();  // no document needed
    EXPECT_TRUE(toolbar_enabled(app, Command::Undo));
    EXPECT_FALSE(toolbar_enabled(app, Command::Redo));
    app.redo_stack.emplace_back();
    EXPECT_TRUE(toolbar_enabled(app, Command::Redo));
}

TEST(Toolbar, ItemButtonsShowForASelectionOutsideCrop) {
    struct Case {
        Tool tool;
        std::optional<uint64_t> selected;
        bool shown;
    } cases[] = {
        {Tool::Select, std::nullopt, false}, {Tool::Select, 7, true}, {Tool::Pen, 7, true}, {Tool::Crop, 7, false},
        {Tool::Crop, std::nullopt, false},
    };
    for (const Case& c : cases) {
        App app;  // no document: the id need not exist
        app.tool = c.tool;
        app.selected = c.selected;
        EXPECT_EQ(toolbar_shows_item_buttons(app), c.shown) << static_cast<int>(c.tool);
    }
}

TEST(Toolbar, TooltipsInBothLanguages) {
    UI_LANG = 0;
    EXPECT_EQ(toolbar_entry(Command::Undo).tooltip_de, "Rückgängig (Strg+Z)");
    EXPECT_EQ(toolbar_entry(Command::Redo).tooltip_en, "Redo (Ctrl+Y)");
    EXPECT_EQ(toolbar_entry(Command::DeleteSelected).tooltip_de, "Ausgewählte Anmerkung löschen (Entf)");
    EXPECT_EQ(toolbar_entry(Command::BakeSelected).icon, "\uE72E");
    // UI_LANG is global and outlives the test, so it goes back to English for those that follow.
    UI_LANG = 1;
}

namespace {

struct ToolbarFrames : testing::Test {
    UiHeadless ui;
    FakeSystem sys;
    AppContext ctx = fake_context(sys);
    App app;
    Row row;
    std::function<void()> body = [this] {
        row = begin_row(ImVec2(1170, 10), 30, 6, true);
        editor_toolbar(row, app, ctx);
    };
    ImVec2 button(Command b) {
        // GetID hashes the whole id stack, so the command has to be pushed before "button", just
        // as the toolbar does.
        const ImGuiID id = ui.id_in([&] {
            ImGui::PushID(static_cast<int>(b));
            const ImGuiID result = ImGui::GetID("button");
            ImGui::PopID();
            return result;
        });
        auto at = ui.centre_of(body, id, 25);
        EXPECT_TRUE(at);
        // EXPECT_TRUE does not stop the helper, so a missing button yields the point 0, 0 instead
        // of reading an empty optional.
        return at.value_or(ImVec2());
    }
};

}  // namespace

TEST_F(ToolbarFrames, RightToLeftWidthGrowsByTheItemButtons) {
    ui.frame(body);
    // Three buttons give 96 + 9 + 18 = 123. A selection adds two buttons with their gaps, 2 * (32
    // + 6) = 76, which makes 199 below.
    EXPECT_FLOAT_EQ(row_width(row), 3 * 32 + 9 + 3 * 6);
    app.selected = 42;
    ui.frame(body);
    EXPECT_FLOAT_EQ(row_width(row), 5 * 32 + 9 + 5 * 6);
    // Settings sits at the right edge.
    const ImVec2 settings = button(Command::Settings);
    // 16 is half a button's width; the tolerance of 2 equals the step of the hover sweep.
    EXPECT_NEAR(settings.x, 1170 - 16, 2);
}

TEST_F(ToolbarFrames, SettingsReadsTheRegistryAndOpensThePage) {
    sys.autostart = true;
    sys.snipping = false;
    // Starts opposite to the fake registry's value, so the false below can only come from reading
    // it.
    app.print_key_snipping = true;
    ui.click(body, button(Command::Settings));
    EXPECT_TRUE(app.settings_open);
    EXPECT_TRUE(app.autostart);
    EXPECT_FALSE(app.print_key_snipping);
    EXPECT_EQ(sys.registry_reads, 2);
}

TEST_F(ToolbarFrames, DeleteActsOnlyWhenTheSelectedIdExists) {
    app.document = test_document({new_item(Arrow{}, {1, 2, 3, 255}, 4)});
    app.selected = 123456;  // gone
    // Any selected id shows the item buttons, even one that is gone, so this point stays right
    // once a real id is selected.
    const ImVec2 del = button(Command::DeleteSelected);
    ui.click(body, del);
    EXPECT_TRUE(app.undo_stack.empty());
    ui.click(body, button(Command::BakeSelected));
    EXPECT_TRUE(app.undo_stack.empty());

    app.selected = app.document->items[0].id;
    ui.click(body, del);
    EXPECT_EQ(app.undo_stack.size(), 1u);  // delete_item ran: it takes the snapshot
}
