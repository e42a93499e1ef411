#pragma once
// The two windows of a scrolling capture: the teal frame round the area ("Lumiwren.ScrollFrame", colour-keyed,
// click-through) and the panel under it ("Lumiwren.ScrollPanel") with the row count, Done and cancel. Neither
// ever takes the focus from the window being scrolled. Tray thread only.
#include <windows.h>

#include <optional>

#include "capture/capture_types.h"
#include "scroll/scroll_model.h"

inline constexpr wchar_t SCROLL_FRAME_CLASS[] = L"Lumiwren.ScrollFrame";
inline constexpr wchar_t SCROLL_PANEL_CLASS[] = L"Lumiwren.ScrollPanel";

// Shared by the loop and both window procedures; no lock, everything runs on the tray thread.
struct ScrollPanelState {
    std::optional<ScrollPanelButton> hovered;  // drawn highlighted
    HWND panel_hwnd = nullptr;
    HWND frame_hwnd = nullptr;
    uint64_t rows = 0;     // rows of the final image so far
    ScreenRect done_rect;  // client coordinates, as last painted: what the pointer messages test
    ScreenRect cancel_rect;
    float scale = 1.0f;
    bool paused = false;                 // the pointer is outside the area
    bool finished = false;               // the loop has ended
    ScrollRun run = ScrollRun::Running;  // written by the panel only
};

// Set before the windows are created, cleared after they are destroyed. pump_messages_for also reads it.
inline thread_local ScrollPanelState* SCROLL_PANEL_STATE = nullptr;

// The windows of one scrolling capture, created over area (frame, then panel, both shown without activation)
// and destroyed in the opposite order by close() or the destructor, which also clears SCROLL_PANEL_STATE.
// Failures to create either window are ignored: the capture runs with what exists.
class ScrollWindows {
public:
    ScrollWindows(ScrollPanelState& state, const ScreenRect& area);
    ScrollWindows(const ScrollWindows&) = delete;
    ScrollWindows& operator=(const ScrollWindows&) = delete;
    ~ScrollWindows() { close(); }
    void close();

private:
    ScrollPanelState& state_;
};

LRESULT CALLBACK scroll_frame_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK scroll_panel_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
