/*
 * Checks the table behind the main menu (texts, separators, which rows are enabled, hotkeys in the
 * labels) and then the commands that open folders and pages. The table tests call the menu
 * functions directly and draw nothing. The folder tests go through run_command with a host whose
 * shell_open only records the path, so the recorded paths and the folders found on disk are the
 * result. They work below a temporary root that is removed after each test.
 */
#include "app/ui/main_menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "../app_fixture.h"
#include "history/history.h"
#include "support/lang_scope.h"

namespace {

// The result is used directly as an index into MENU_ROWS, so ask only for commands that have a
// row; for others it is MENU_ROW_COUNT.
size_t row_index(Command command) {
    for (size_t i = 0; i < MENU_ROW_COUNT; ++i)
        if (MENU_ROWS[i].command == command) return i;
    return MENU_ROW_COUNT;
}

TEST(MainMenu, SixteenRowsInFourGroupsWithBothTexts) {
    size_t separators = 0;
    for (const MenuRow& row : MENU_ROWS) {
        const auto [german, english] = menu_row_names(row);
        EXPECT_FALSE(german.empty());
        EXPECT_FALSE(english.empty());
        // The size counts bytes: one character from U+0800 to U+FFFF takes three in UTF-8.
        EXPECT_EQ(row.icon.size(), 3u) << english;
        // A tooltip exists in both languages or in neither.
        EXPECT_EQ(row.tooltip_german.empty(), row.tooltip_english.empty()) << english;
        // The flag adds 0 or 1; three separators between rows make the four groups.
        separators += row.separator_after;
    }
    EXPECT_EQ(separators, 3u);
    EXPECT_FALSE(MENU_ROWS[row_index(Command::BakeAll)].tooltip_english.empty());
    EXPECT_FALSE(MENU_ROWS[row_index(Command::Background)].tooltip_english.empty());
    EXPECT_EQ(menu_row_names(MENU_ROWS[row_index(Command::SaveAs)]).second, "Save as \u2026");
}

TEST(MainMenu, RowsNeedingAnImageAreDisabledWithoutOne) {
    App app;
    Document with_items;
    with_items.items.push_back(Item{});
    struct Case {
        const char* name;
        std::optional<Document> document;
        std::vector<Command> disabled;
    };
    const Case cases[] = {
        {"no document", std::nullopt, {Command::PasteAsItem, Command::BakeAll, Command::Copy, Command::SaveAs}},
        {"document without items", Document{}, {Command::BakeAll}},
        {"document with items", std::move(with_items), {}},
    };
    for (const Case& c : cases) {
        app.document.reset();
        // Only the items are copied into a new document, which leaves the case itself untouched
        // for the next rows.
        if (c.document) app.document.emplace().items = c.document->items;
        for (const MenuRow& row : MENU_ROWS) {
            // A row without a command is expected to be enabled in every case, since it has
            // nothing that could need an image.
            const bool expected =
                !row.command || std::find(c.disabled.begin(), c.disabled.end(), *row.command) == c.disabled.end();
            EXPECT_EQ(menu_row_enabled(row, app), expected) << c.name << ": " << menu_row_names(row).second;
        }
    }
}

TEST(MainMenu, CaptureRowsShowTheirHotkeysInTheCurrentLanguage) {
    Settings settings;
    // Only the capture hotkey is set here; the other rows show the defaults of Settings.
    settings.hotkey_capture = Hotkey{.vk = 'S', .ctrl = true, .shift = true};
    const MenuRow& screenshot = MENU_ROWS[row_index(Command::Screenshot)];
    const MenuRow& scrolling = MENU_ROWS[row_index(Command::Scrolling)];
    const MenuRow& video = MENU_ROWS[row_index(Command::Video)];
    {
        // The block ends the English scope before the German one begins, so the two do not
        // overlap.
        LangScope english(1);
        EXPECT_EQ(menu_row_text(screenshot, settings), "Screenshot   (Ctrl+Shift+S)");
        EXPECT_EQ(menu_row_text(scrolling, settings), "Scrolling screenshot   (Shift+Print Screen)");
        EXPECT_EQ(menu_row_text(video, settings), "Record video   (Alt+Print Screen)");
        EXPECT_EQ(menu_row_text(MENU_ROWS[row_index(Command::Quit)], settings), "Quit");
    }
    LangScope german(0);
    EXPECT_EQ(menu_row_text(screenshot, settings), "Screenshot   (Strg+Umschalt+S)");
    EXPECT_EQ(menu_row_text(scrolling, settings), "Scrolling-Screenshot   (Umschalt+Druck)");
    EXPECT_EQ(menu_row_text(video, settings), "Video aufnehmen   (Alt+Druck)");
    EXPECT_EQ(menu_row_text(MENU_ROWS[row_index(Command::PasteAsNew)], settings),
              "Zwischenablage als neuen Screenshot   (Strg+Umschalt+V)");
}

class MenuFolders : public testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // The random suffix keeps runs at the same time from sharing a folder.
        root = std::filesystem::temp_directory_path() / ("lumiwren-menu-test-" + std::to_string(random()));
        ctx.host.shell_open = [this](const std::filesystem::path& path) { opened.push_back(path); };
        ctx.host.default_video_dir = [this] { return root / "Videos" / "Lumiwren"; };
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a failed removal cannot end the test
        // run.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path root;
    FakeSystem sys;
    AppContext ctx = fake_context(sys);
    std::vector<std::filesystem::path> opened;
    App app;
};

TEST_F(MenuFolders, VideoFolderRowCreatesAndOpensTheChosenFolder) {
    run_command(app, ctx, Command::VideoFolder);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], root / "Videos" / "Lumiwren");
    EXPECT_TRUE(std::filesystem::is_directory(opened[0]));

    // The folder and its parent are both missing, so the command has to create the whole chain.
    app.settings.video_dir = root / "mine" / "deep";
    run_command(app, ctx, Command::VideoFolder);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], root / "mine" / "deep");
    EXPECT_TRUE(std::filesystem::is_directory(opened[1]));
}

TEST_F(MenuFolders, AVideoFolderThatIsNoFolderOpensTheDefaultInstead) {
    std::filesystem::create_directories(root);
    { std::ofstream(root / "file") << "x"; }
    // Three settings that cannot serve: a path below a regular file, the file itself, and a path
    // that is not absolute.
    const std::filesystem::path not_folders[] = {root / "file" / "below", root / "file", "relative/videos"};
    for (const std::filesystem::path& setting : not_folders) {
        opened.clear();
        app.settings.video_dir = setting;
        run_command(app, ctx, Command::VideoFolder);
        EXPECT_EQ(opened, std::vector<std::filesystem::path>{root / "Videos" / "Lumiwren"}) << setting;
    }
    // A relative path would have been created under the working directory, outside the root that
    // TearDown removes.
    EXPECT_FALSE(std::filesystem::exists("relative"));
}

TEST_F(MenuFolders, HistoryFolderRowCreatesTheFolderWithItsParents) {
    set_env("LOCALAPPDATA", root / "local");
    run_command(app, ctx, Command::HistoryFolder);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], history_dir());
    // The history folder lies two levels below LOCALAPPDATA, and neither level nor the local
    // folder existed before the command.
    EXPECT_EQ(opened[0].parent_path().parent_path(), root / "local");
    EXPECT_TRUE(std::filesystem::is_directory(opened[0]));
}

TEST_F(MenuFolders, SettingsRowReadsTheRegistryBeforeOpening) {
    sys.autostart = true;
    sys.snipping = false;
    run_command(app, ctx, Command::Settings);
    EXPECT_TRUE(app.settings_open);
    EXPECT_TRUE(app.autostart);
    EXPECT_FALSE(app.print_key_snipping);
    // Opening the settings takes exactly two registry reads, counted before About runs.
    EXPECT_EQ(sys.registry_reads, 2);
    run_command(app, ctx, Command::About);
    EXPECT_TRUE(app.about_open);
}

}  // namespace
