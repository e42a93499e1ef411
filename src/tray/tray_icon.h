#pragma once
#include <windows.h>

#include <string_view>

// The icon's callback message. With icon version 4 the low word of lParam is the event, the high word the icon id.
inline constexpr UINT WM_TRAY_ICON = WM_APP + 2;

// The notification-area icon of the tray window: id 1, owner the tray window. Every call fills only the fields it
// names; each failure is ignored (no taskbar yet, Explorer restarting: "TaskbarCreated" adds the icon again).

// Adds the icon with the program's own picture and the current tooltip, then asks for icon version 4. Adding an
// icon that still exists fails silently.
void add_tray_icon(HWND tray);

// Any thread: the shell removes the icon on behalf of the window's owner.
void delete_tray_icon(HWND tray);

// The tooltip from the current settings, so that a changed shortcut shows.
void refresh_tray_tooltip(HWND tray);

// A balloon with the icon's own picture, large; title and text are UTF-8 and cut to the record's fields.
void show_tray_balloon(HWND tray, std::string_view title, std::string_view text);
