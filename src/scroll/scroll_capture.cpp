#include "scroll/scroll_capture.h"

#include <windows.h>

#include <memory>
#include <utility>
#include <vector>

#include "capture/capture_state.h"
#include "hook/hook_mode.h"
#include "scroll/pump_messages.h"
#include "scroll/scroll_model.h"
#include "scroll/scroll_panel.h"

namespace {

// The keyboard hook forwards Enter and Esc to the panel while the mode is Scrolling; back to Idle on every way
// out, or the hook would keep swallowing them after the capture.
class ScrollingHookMode {
public:
    explicit ScrollingHookMode(HWND panel) {
        // The window first: the hook must never forward to a stale window once it sees the new mode.
        CAPTURE_UI_HWND.exchange(panel);
        set_hook_mode(HookMode::Scrolling);
    }
    ScrollingHookMode(const ScrollingHookMode&) = delete;
    ScrollingHookMode& operator=(const ScrollingHookMode&) = delete;
    ~ScrollingHookMode() { end(); }
    void end() {
        if (active_) set_hook_mode(HookMode::Idle);
        active_ = false;
    }

private:
    bool active_ = true;
};

void send_wheel(int32_t delta) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Negative is a turn towards the user: the content moves up. The event goes to the window under the pointer.
    input.mi.mouseData = static_cast<DWORD>(delta);
    input.mi.dwFlags = MOUSEEVENTF_WHEEL;
    SendInput(1, &input, sizeof(INPUT));  // a refused event just looks like content that did not move
}

bool pointer_inside(const ScreenRect& area) {
    POINT point{};
    if (!GetCursorPos(&point)) point = {0, 0};
    return rect_contains(area, point.x, point.y);
}

void invalidate_panel(const ScrollPanelState& state) {
    if (state.panel_hwnd) InvalidateRect(state.panel_hwnd, nullptr, FALSE);
}

}  // namespace

std::optional<RgbaBitmap> scroll_capture(const ScreenRect& area) {
    const auto width = static_cast<uint32_t>(area.right - area.left);
    const auto height = static_cast<uint32_t>(area.bottom - area.top);
    auto state = std::make_unique<ScrollPanelState>();
    state->rows = height;
    ScrollWindows windows(*state, area);
    ScrollingHookMode hook_mode(state->panel_hwnd);
    SetCursorPos((area.left + area.right) / 2, (area.top + area.bottom) / 2);

    const ScrollIo io{
        .grab = [&area] { return grab_screen_rect(area).pixels; },
        .wait = pump_messages_for,
        .pointer_inside = [&area] { return pointer_inside(area); },
        .send_wheel = send_wheel,
        .run = [&state] { return state->run; },
        .show_paused =
            [&state](bool paused) {
                state->paused = paused;
                invalidate_panel(*state);
            },
        .show_rows =
            [&state](uint64_t rows) {
                state->rows = rows;
                invalidate_panel(*state);
            },
    };
    // Opaque RGBA straight into the one output buffer: the image needs no second pass and no second copy.
    std::optional<Stitcher> stitcher = run_scroll_loop(width, height, io, StitchPixels::OpaqueRgba);

    state->finished = true;
    invalidate_panel(*state);
    hook_mode.end();
    windows.close();
    state.reset();
    if (!stitcher) return std::nullopt;
    return scroll_image(std::move(*stitcher));
}

ScreenGrab grab_stable_frame(const ScreenRect& rect) {
    ScreenGrab grab;  // every grab of rect has the same position and size
    const ScrollIo io{
        .grab =
            [&rect, &grab] {
                ScreenGrab next = grab_screen_rect(rect);
                grab = {{}, next.left, next.top, next.width, next.height};
                return std::move(next.pixels);
            },
        .wait = pump_messages_for,
        .pointer_inside = [] { return true; },
        .send_wheel = [](int32_t) {},
        .run = [] { return ScrollRun::Running; },
        .show_paused = [](bool) {},
        .show_rows = [](uint64_t) {},
    };
    grab.pixels = grab_until_stable(io);
    return grab;
}
