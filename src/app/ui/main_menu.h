#pragma once
// The drop-down behind the Menu button: captures, image commands, folders, settings, language, About, send to
// background and quit.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/app.h"
#include "app/commands.h"

// One row of the drop-down: a command, or (none) the Language submenu. The row's text is the command's name.
struct MenuRow {
    std::string_view icon;
    std::optional<Command> command;
    bool separator_after;
    std::string_view tooltip_german;  // empty: no tooltip
    std::string_view tooltip_english;
};
inline constexpr size_t MENU_ROW_COUNT = 16;
extern const MenuRow MENU_ROWS[MENU_ROW_COUNT];

bool menu_row_enabled(const MenuRow& row, const App& app);
// The row's name in German and in English.
std::pair<std::string_view, std::string_view> menu_row_names(const MenuRow& row);
// The row's text in the current language; the capture rows with their hotkeys: "Screenshot   (Print Screen)".
std::string menu_row_text(const MenuRow& row, const Settings& settings);

// The rows, inside the open drop-down; the clicked row's action, if any.
std::optional<Command> main_menu(App& app, AppContext& ctx);

// The Menu button's drop-down: opened and closed by the button's click, the chosen row's command run after the
// menu is drawn, so a native dialog it opens never runs inside the menu.
void main_menu_popup(App& app, AppContext& ctx, bool button_clicked);
