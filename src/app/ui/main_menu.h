#pragma once
// The drop-down behind the Menu button: captures, image commands, folders, settings, language, About, send to
// background and quit.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"

enum class MenuEnable : uint8_t { Always, ImageOpen, HasItems };
enum class MenuAction : uint8_t {
    Screenshot,
    Scrolling,
    Video,
    OpenImage,
    PasteAsItem,
    PasteAsNew,
    BakeAll,
    Copy,
    SaveAs,
    HistoryFolder,
    VideoFolder,
    Settings,
    Language,
    About,
    Background,
    Quit,
};

struct MenuRow {
    std::string_view icon;
    std::string_view german;
    std::string_view english;
    MenuEnable enable;
    MenuAction action;
    bool separator_after;
    std::string_view tooltip_german;  // empty: no tooltip
    std::string_view tooltip_english;
};
inline constexpr size_t MENU_ROW_COUNT = 16;
extern const MenuRow MENU_ROWS[MENU_ROW_COUNT];

bool menu_row_enabled(const MenuRow& row, const App& app);
// The row's text in the current language; the capture rows with their hotkeys: "Screenshot   (Print Screen)".
std::string menu_row_text(const MenuRow& row, const Settings& settings);
// The folder the video-folder row opens: the App's own video_dir, else the default.
std::filesystem::path menu_video_folder(const Settings& settings, const std::filesystem::path& default_video_dir);
// Creates the folder with its parents (failures ignored) and asks the shell to open it. A folder that is not an
// absolute path of a folder after that (it came from settings.json) is never handed to the shell: the trusted
// fallback opens instead.
void open_folder(AppContext& ctx, const std::filesystem::path& folder, const std::filesystem::path& fallback);
// What a clicked row does, after the menu was asked to close.
void run_menu_action(App& app, AppContext& ctx, MenuAction action);
// Refreshes the registry states the settings page shows, then opens it.
void open_settings_page(App& app, AppContext& ctx);

// The rows, inside the open drop-down; the clicked row's action, if any.
std::optional<MenuAction> main_menu(App& app, AppContext& ctx);

// The Menu button's drop-down: opened and closed by the button's click, the chosen row's command run after the
// menu is drawn, so a native dialog it opens never runs inside the menu.
void main_menu_popup(App& app, AppContext& ctx, bool button_clicked);
