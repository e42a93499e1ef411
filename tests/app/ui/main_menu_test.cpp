/*
 * Checks the main menu's table of rows and what its actions do, without drawing a frame. The first
 * tests read MENU_ROWS directly: texts and tooltips in both languages, which rows are enabled for
 * a given App, and how the hotkeys from Settings appear in a row's text. The folder tests send
 * actions through run_menu_action with a fake host that records opened paths, while the folders
 * themselves are really created below a temporary root that is removed after each test.
 */
#include "app/ui/main_menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "../app_fixture.h"
#include "history/history.h"
#include "ui_lang_scope.h"

namespace {

// Gives MENU_ROW_COUNT when no row has the action. The tests index MENU_ROWS with the result
// unchecked, so pass only actions that are in the table.
size_t row_index(MenuAction action) {
    for (size_t i = 0; i < MENU_ROW_COUNT; ++i)
        if (MENU_ROWS[i].action == action) return i;
    return MENU_ROW_COUNT;
}

TEST(MainMenu, SixteenRowsInFourGroupsWithBothTexts) {
    size_t separators = 0;
    for (const MenuRow& row : MENU_ROWS) {
        EXPECT_FALSE(row.german.empty());
        EXPECT_FALSE(row.english.empty());
        EXPECT_EQ(row.icon.size(), 3u) << row.english;
        // A tooltip is optional, but a row has it in both languages or in neither.
        EXPECT_EQ(row.tooltip_german.empty(), row.tooltip_english.empty()) << row.english;
        // The flag adds 0 or 1. Three separators between rows make the four groups.
        separators += row.separator_after;
    }
    EXPECT_EQ(separators, 3u);
    EXPECT_FALSE(MENU_ROWS[row_index(MenuAction::BakeAll)].tooltip_english.empty());
    EXPECT_FALSE(MENU_ROWS[row_index(MenuAction::Background)].tooltip_english.empty());
    EXPECT_EQ(MENU_ROWS[row_index(MenuAction::SaveAs)].english, "Save as \u2026");
}

// Each case names only the disabled rows. Every other row in the table must be enabled, so a newly
// added row is checked without touching the cases.
TEST(MainMenu, RowsNeedingAnImageAreDisabledWithoutOne) {
    App app;
    Document with_items;
    with_items.items.push_back(Item{});
    struct Case {
        const char* name;
        std::optional<Document> document;
        std::vector<MenuAction> disabled;
    };
    const Case cases[] = {
        {"no document",
         std::nullopt,
         {MenuAction::PasteAsItem, MenuAction::BakeAll, MenuAction::Copy, MenuAction::SaveAs}},
        {"document without items", Document{}, {MenuAction::BakeAll}},
        {"document with items", std::move(with_items), {}},
    };
    for (const Case& c : cases) {
        app.document.reset();
        // Only the items are copied into a fresh document, and a case without a document leaves
        // the App as the reset above made it.
        if (c.document) app.document.emplace().items = c.document->items;
        for (const MenuRow& row : MENU_ROWS) {
            const bool expected = std::find(c.disabled.begin(), c.disabled.end(), row.action) == c.disabled.end();
            EXPECT_EQ(menu_row_enabled(row, app), expected) << c.name << ": " << row.english;
        }
    }
}

TEST(MainMenu, CaptureRowsShowTheirHotkeysInTheCurrentLanguage) {
    Settings settings;
    // Only the plain capture key is changed. The scrolling and video rows show the defaults of
    // Settings.
    settings.hotkey_capture = Hotkey{.vk = 'S', .ctrl = true, .shift = true};
    const MenuRow& screenshot = MENU_ROWS[row_index(MenuAction::Screenshot)];
    const MenuRow& scrolling = MENU_ROWS[row_index(MenuAction::Scrolling)];
    const MenuRow& video = MENU_ROWS[row_index(MenuAction::Video)];
    {
        // The inner block ends the English scope before the German one begins.
        LangScope english(1);
        EXPECT_EQ(menu_row_text(screenshot, settings), "Screenshot   (Ctrl+Shift+S)");
        EXPECT_EQ(menu_row_text(scrolling, settings), "Scrolling screenshot   (Shift+Print Screen)");
        EXPECT_EQ(menu_row_text(video, settings), "Record video   (Alt+Print Screen)");
        EXPECT_EQ(menu_row_text(MENU_ROWS[row_index(MenuAction::Quit)], settings), "Quit");
    }
    LangScope german(0);
    EXPECT_EQ(menu_row_text(screenshot, settings), "Screenshot   (Strg+Umschalt+S)");
    EXPECT_EQ(menu_row_text(scrolling, settings), "Scrolling-Screenshot   (Umschalt+Druck)");
    EXPECT_EQ(menu_row_text(video, settings), "Video aufnehmen   (Alt+Druck)");
    EXPECT_EQ(menu_row_text(MENU_ROWS[row_index(MenuAction::PasteAsNew)], settings),
              "Zwischenablage als neuen Screenshot   (Strg+Umschalt+V)");
}

// Gives each test its own random root, so runs don't meet each other's folders. SetUp does not
// create the root, which lets the tests prove that an action makes missing parents itself.
class MenuFolders : public testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        root = std::filesystem::temp_directory_path() / ("lumiwren-menu-test-" + std::to_string(random()));
        ctx.host.shell_open = [this](const std::filesystem::path& path) { opened.push_back(path); };
        ctx.host.default_video_dir = [this] { return root / "Videos" / "Lumiwren"; };
    }
    void TearDown() override {
        // The overload with an error code doesn't throw, so a failed cleanup can't fail a test,
        // and a root that was never created is no error either.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path root;
    FakeSystem sys;
    // Built from sys, so sys has to stay declared above it: members are initialised in the order
    // of their declaration.
    AppContext ctx = fake_context(sys);
    std::vector<std::filesystem::path> opened;
    App app;
};

TEST_F(MenuFolders, VideoFolderRowCreatesAndOpensTheChosenFolder) {
    // No video folder is set yet, so the host's default is used.
    run_menu_action(app, ctx, MenuAction::VideoFolder);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], root / "Videos" / "Lumiwren");
    EXPECT_TRUE(std::filesystem::is_directory(opened[0]));

    // Two missing levels below a root that the first action already created.
    app.settings.video_dir = root / "mine" / "deep";
    run_menu_action(app, ctx, MenuAction::VideoFolder);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], root / "mine" / "deep");
    EXPECT_TRUE(std::filesystem::is_directory(opened[1]));
}

TEST_F(MenuFolders, AVideoFolderThatIsNoFolderOpensTheDefaultInstead) {
    std::filesystem::create_directories(root);
    { std::ofstream(root / "file") << "x"; }
    // A path below a regular file can't be created, the file itself exists but is no folder, and a
    // relative path would depend on the working directory.
    const std::filesystem::path not_folders[] = {root / "file" / "below", root / "file", "relative/videos"};
    for (const std::filesystem::path& setting : not_folders) {
        opened.clear();
        app.settings.video_dir = setting;
        run_menu_action(app, ctx, MenuAction::VideoFolder);
        // Comparing the whole vector also proves that exactly one folder was opened for this
        // setting.
        EXPECT_EQ(opened, std::vector<std::filesystem::path>{root / "Videos" / "Lumiwren"}) << setting;
    }
    // A relative setting has to be turned down before any folder is created, or it would appear in
    // the working directory.
    EXPECT_FALSE(std::filesystem::exists("relative"));
}

TEST_F(MenuFolders, HistoryFolderRowCreatesTheFolderWithItsParents) {
    // Moves the history below the temporary root, so the test doesn't touch the user's own
    // history.
    set_test_environment("LOCALAPPDATA", root / "local");
    run_menu_action(app, ctx, MenuAction::HistoryFolder);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], history_dir());
    EXPECT_EQ(opened[0].parent_path().parent_path(), root / "local");
    EXPECT_TRUE(std::filesystem::is_directory(opened[0]));
}

TEST_F(MenuFolders, SettingsRowReadsTheRegistryBeforeOpening) {
    // Both values differ from each other, so a mix-up of the two switches would show.
    sys.autostart = true;
    sys.snipping = false;
    run_menu_action(app, ctx, MenuAction::Settings);
    EXPECT_TRUE(app.settings_open);
    EXPECT_TRUE(app.autostart);
    EXPECT_FALSE(app.print_key_snipping);
    EXPECT_EQ(sys.registry_reads, 2);
    run_menu_action(app, ctx, MenuAction::About);
    EXPECT_TRUE(app.about_open);
}

}  // namespace
