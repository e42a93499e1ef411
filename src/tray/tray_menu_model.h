#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "tray/tray_command.h"

// The tray menu and the icon's mouse events as data; tray_menu.cpp and tray.cpp carry out what they say.

// The item ids the menu returns; 0 is a dismissed menu.
enum class TrayMenuId : uint32_t {
    Screenshot = 1,
    Scrolling = 2,
    OpenEditor = 3,
    Autostart = 4,
    Settings = 5,
    Quit = 6,
    HistoryFolder = 7,
    Video = 8,
    VideoFolder = 9,
};

struct TrayMenuItem {
    std::optional<TrayMenuId> id;  // none: a separator
    std::string text;              // UTF-8; a shortcut name follows a tab, which the menu right-aligns
    bool checked = false;
    bool is_default = false;  // shown bold
    friend bool operator==(const TrayMenuItem&, const TrayMenuItem&) = default;
};

// What the menu shows besides the settings, read when it opens.
struct TrayMenuState {
    bool recording = false;  // a video recording or its countdown runs
    bool autostart = false;  // the autostart entry exists
};

// Top to bottom, in the current UI language, with the shortcut names of settings.
std::vector<TrayMenuItem> tray_menu_items(const Settings& settings, const TrayMenuState& state);

enum class TrayMenuActionKind : uint8_t {
    Nothing,
    PostCommand,  // posted, so it runs from the tray loop once the menu has closed
    ShowEditor,   // at once
    OpenHistoryFolder,
    OpenVideoFolder,
    ToggleAutostart,
};
struct TrayMenuAction {
    TrayMenuActionKind kind = TrayMenuActionKind::Nothing;
    TrayCommand command{};  // for PostCommand
    friend bool operator==(const TrayMenuAction&, const TrayMenuAction&) = default;
};

// What the id the menu returned asks for; 0 and unknown ids ask for nothing.
TrayMenuAction tray_menu_action(uint32_t chosen);

// The icon's callback events: with icon version 4 the low word of lParam.
inline constexpr uint16_t ICON_EVENT_MOUSEMOVE = 0x0200;
inline constexpr uint16_t ICON_EVENT_LBUTTONUP = 0x0202;
inline constexpr uint16_t ICON_EVENT_RBUTTONDOWN = 0x0204;
inline constexpr uint16_t ICON_EVENT_RBUTTONUP = 0x0205;
inline constexpr uint16_t ICON_EVENT_CONTEXTMENU = 0x007B;
inline constexpr uint16_t ICON_EVENT_SELECT = 0x0400;        // NIN_SELECT
inline constexpr uint16_t ICON_EVENT_KEYSELECT = 0x0401;     // NIN_KEYSELECT
inline constexpr uint16_t ICON_EVENT_BALLOONCLICK = 0x0405;  // NIN_BALLOONUSERCLICK

enum class TrayIconAction : uint8_t { Nothing, ShowMenu, ShowEditor, RevealLastVideo };

// The tray window's memory of the icon's right-clicks.
struct TrayClickState {
    bool context_menu_pending = false;  // a button-up opened the menu; its click's WM_CONTEXTMENU may follow
    bool menu_open = false;             // set by the caller for the time the menu is shown
};

// One right-click arrives as WM_RBUTTONUP followed by WM_CONTEXTMENU under icon version 4, as WM_RBUTTONUP alone
// when the shell kept the old version, and the keyboard's menu request as WM_CONTEXTMENU alone. The menu opens
// on the button-up; a WM_CONTEXTMENU right after one (no other event in between) belongs to the same click and
// is dropped, any other WM_CONTEXTMENU opens the menu. So every right-click and every keyboard request opens one
// menu, whatever came before. A request while the menu is open is dropped: the menu's modal loop dispatches the
// shell's callbacks. A left click may come as WM_LBUTTONUP and NIN_SELECT; each shows the editor, which is
// harmless twice.
TrayIconAction tray_icon_action(TrayClickState& state, uint16_t event);
