#include "tray/tray_menu.h"

#include <filesystem>
#include <system_error>

#include "base/utf.h"
#include "events/events.h"
#include "history/history.h"
#include "settings/json_text.h"
#include "settings/settings.h"
#include "tray/tray_commands.h"
#include "tray/tray_menu_model.h"
#include "tray/tray_window.h"
#include "winsys/desktop.h"
#include "winsys/folders.h"
#include "winsys/owned.h"
#include "winsys/registry.h"
#include "winsys/wide_text.h"

namespace {

using OwnedMenu = Owned<HMENU, DestroyMenu>;

OwnedMenu build_menu(const std::vector<TrayMenuItem>& items) {
    OwnedMenu menu{CreatePopupMenu()};
    if (!menu) return menu;
    for (const TrayMenuItem& item : items) {
        if (!item.id) {
            (void)AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
            continue;
        }
        const UINT id = static_cast<UINT>(*item.id);
        (void)AppendMenuW(menu.get(), MF_STRING | (item.checked ? MF_CHECKED : MF_UNCHECKED), id,
                          wide_from_utf8(item.text).c_str());
        // AppendMenuW takes no default flag; the item state is set on its own.
        if (item.is_default) (void)SetMenuDefaultItem(menu.get(), id, FALSE);
    }
    return menu;
}

// Creating the folder first: the shell shows an error box for a folder that does not exist.
void open_history_folder() {
    const std::filesystem::path folder = history_dir();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    shell_open(folder);
}

// video_dir comes from settings.json: only an absolute folder is created and opened, else the default one.
void open_video_folder() {
    const std::filesystem::path fallback = default_video_dir();
    std::filesystem::path folder = resolve_video_dir();
    if (!folder.is_absolute()) folder = fallback;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    if (!std::filesystem::is_directory(folder, ignored)) std::filesystem::create_directories(fallback, ignored);
    open_folder(folder, fallback);
}

void act_on(HWND tray, const TrayMenuAction& action) {
    switch (action.kind) {
        case TrayMenuActionKind::Nothing: break;
        case TrayMenuActionKind::PostCommand: post_tray_command(tray, action.command); break;
        case TrayMenuActionKind::ShowEditor: send_event(event::ShowEditor{}); break;
        case TrayMenuActionKind::OpenHistoryFolder: open_history_folder(); break;
        case TrayMenuActionKind::OpenVideoFolder: open_video_folder(); break;
        // Read again: the entry may have changed while the menu was open (the settings page writes it too).
        case TrayMenuActionKind::ToggleAutostart: (void)set_autostart(!autostart_value().has_value()); break;
    }
}

}  // namespace

void show_tray_menu(HWND tray) {
    const TrayMenuState state{.recording = is_video_recording(), .autostart = autostart_value().has_value()};
    UINT chosen = 0;
    {
        const OwnedMenu menu = build_menu(tray_menu_items(get_settings(), state));
        if (!menu) return;
        POINT cursor{};
        (void)GetCursorPos(&cursor);
        // A tray menu needs its owner in the foreground, or a click elsewhere does not close it; the WM_NULL
        // afterwards forces the task switch that the menu's closing leaves pending, or the next menu closes at once.
        (void)SetForegroundWindow(tray);
        chosen = static_cast<UINT>(TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON,
                                                  cursor.x, cursor.y, 0, tray, nullptr));
        (void)PostMessageW(tray, WM_NULL, 0, 0);
    }
    act_on(tray, tray_menu_action(chosen));
}
