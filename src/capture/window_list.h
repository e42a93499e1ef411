#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "capture/capture_types.h"

// The selectable top-level windows in Z order, topmost first (see selectable_window_rect for which). The program's
// own windows are listed like any other: the hidden tray window is not visible, the overlay does not exist yet.
std::vector<WindowRect> list_selectable_windows();

// EnumWindows' callback behind list_selectable_windows; lparam points at the std::vector<WindowRect> to fill.
// Always continues.
BOOL CALLBACK enum_windows_proc(HWND hwnd, LPARAM lparam);

// Every monitor's whole area in the system's enumeration order.
std::vector<MonitorRect> list_monitors();

// EnumDisplayMonitors' callback behind list_monitors; lparam points at the std::vector<MonitorRect> to fill.
BOOL CALLBACK enum_monitors_proc(HMONITOR monitor, HDC dc, RECT* rect, LPARAM lparam);

// The visible, enabled, non-transparent child of window at the screen point (x, y), one level down; none when
// there is no child there or the point hits window itself.
std::optional<ChildWindow> child_window_at(uintptr_t window, int32_t x, int32_t y);

inline HWND hwnd_from_handle(uintptr_t handle) { return reinterpret_cast<HWND>(handle); }
inline uintptr_t handle_from_hwnd(HWND hwnd) { return reinterpret_cast<uintptr_t>(hwnd); }
