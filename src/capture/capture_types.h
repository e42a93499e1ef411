#pragma once
#include <cstdint>
#include <optional>
#include <vector>

// Plain records of the capture layer. Every coordinate is a physical pixel in virtual-screen coordinates: the
// primary monitor's top-left corner is 0,0 and other monitors may lie at negative coordinates. Window handles
// cross into portable code as opaque integers (an HWND cast to uintptr_t).

enum class CaptureMode : uint8_t { Screenshot = 0, Scrolling = 1, Video = 2 };

// Right and bottom exclusive. Also the monitor rectangle: the whole monitor area, not the work area.
struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};
using MonitorRect = ScreenRect;

inline bool rect_contains(const ScreenRect& rect, int32_t x, int32_t y) {
    return rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom;
}

// One selectable top-level window. Lists of them are in Z order, topmost first: the first entry that contains
// a point is the window visible there.
struct WindowRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;   // exclusive
    int32_t bottom = 0;  // exclusive
    uintptr_t hwnd = 0;
    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

inline ScreenRect rect_of_window(const WindowRect& window) {
    return {window.left, window.top, window.right, window.bottom};
}

// The visible child at a point of a window, one level down (what a descent into window parts asks at each step).
struct ChildWindow {
    uintptr_t hwnd = 0;
    std::optional<ScreenRect> rect;  // none when the child's rectangle cannot be read
};

// A frozen copy of a screen rectangle.
struct ScreenGrab {
    // Per pixel blue, green, red and a fourth byte as GDI leaves it (not an alpha anything relies on); rows top
    // to bottom, each exactly width * 4 bytes. Always grab_byte_count(width, height) bytes.
    std::vector<uint8_t> pixels;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 1;   // never below 1
    int32_t height = 1;  // never below 1
};

// width * height * 4 in 64-bit arithmetic: a whole virtual screen can pass 2^31 bytes. Negative sizes count as 0.
inline uint64_t grab_byte_count(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
}
