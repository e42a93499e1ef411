#include "capture/window_list.h"

#include <dwmapi.h>

#include <string>

#include "capture/window_filter.h"

namespace {

ScreenRect screen_rect_from(const RECT& rect) {
    return {static_cast<int32_t>(rect.left), static_cast<int32_t>(rect.top), static_cast<int32_t>(rect.right),
            static_cast<int32_t>(rect.bottom)};
}

// Asks Windows what selectable_window_rect wants to know about one window.
struct Win32WindowProbe {
    HWND hwnd;

    bool visible() const { return IsWindowVisible(hwnd) != 0; }
    bool minimised() const { return IsIconic(hwnd) != 0; }
    // Windows on another virtual desktop and suspended store apps are visible but cloaked. Wine has no such
    // attribute: a failed call reads as not cloaked.
    std::optional<bool> cloaked() const {
        DWORD value = 0;
        if (FAILED(DwmGetWindowAttribute(hwnd, DWMWA_CLOAKED, &value, sizeof(value)))) return std::nullopt;
        return value != 0;
    }
    uint32_t ex_style() const { return static_cast<uint32_t>(GetWindowLongW(hwnd, GWL_EXSTYLE)); }
    std::u16string class_name() const {
        wchar_t name[64];
        const int length = GetClassNameW(hwnd, name, 64);
        if (length <= 0) return {};
        return std::u16string(reinterpret_cast<const char16_t*>(name), static_cast<size_t>(length));
    }
    // GetWindowRect includes the invisible resize borders of Windows 10 and later (7 pixels or so at 100 %);
    // the extended frame bounds are what the user sees. Missing under Wine.
    std::optional<ScreenRect> frame_bounds() const {
        RECT rect{};
        if (FAILED(DwmGetWindowAttribute(hwnd, DWMWA_EXTENDED_FRAME_BOUNDS, &rect, sizeof(rect))))
            return std::nullopt;
        return screen_rect_from(rect);
    }
    std::optional<ScreenRect> window_rect() const {
        RECT rect{};
        if (!GetWindowRect(hwnd, &rect)) return std::nullopt;
        return screen_rect_from(rect);
    }
};

}  // namespace

BOOL CALLBACK enum_windows_proc(HWND hwnd, LPARAM lparam) {
    auto& windows = *reinterpret_cast<std::vector<WindowRect>*>(lparam);
    Win32WindowProbe probe{hwnd};
    if (const std::optional<ScreenRect> rect = selectable_window_rect(probe)) {
        try {
            windows.push_back({rect->left, rect->top, rect->right, rect->bottom, handle_from_hwnd(hwnd)});
        } catch (...) {
            // Out of memory: the list holds what was collected; no exception may cross into the system.
        }
    }
    return TRUE;
}

std::vector<WindowRect> list_selectable_windows() {
    std::vector<WindowRect> windows;
    // A failure leaves what was collected.
    EnumWindows(enum_windows_proc, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

BOOL CALLBACK enum_monitors_proc(HMONITOR, HDC, RECT* rect, LPARAM lparam) {
    auto& monitors = *reinterpret_cast<std::vector<MonitorRect>*>(lparam);
    try {
        if (rect) monitors.push_back(screen_rect_from(*rect));
    } catch (...) {
        // As above.
    }
    return TRUE;
}

std::vector<MonitorRect> list_monitors() {
    std::vector<MonitorRect> monitors;
    EnumDisplayMonitors(nullptr, nullptr, enum_monitors_proc, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

std::optional<ChildWindow> child_window_at(uintptr_t window, int32_t x, int32_t y) {
    HWND parent = hwnd_from_handle(window);
    POINT point{x, y};
    if (!ScreenToClient(parent, &point)) return std::nullopt;
    HWND child = ChildWindowFromPointEx(parent, point, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED | CWP_SKIPTRANSPARENT);
    if (!child || child == parent) return std::nullopt;
    ChildWindow found{.hwnd = handle_from_hwnd(child)};
    RECT rect{};
    if (GetWindowRect(child, &rect)) found.rect = screen_rect_from(rect);
    return found;
}
