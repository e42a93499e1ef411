#include "capture/capture_run.h"

#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "capture/capture_finish.h"
#include "capture/capture_state.h"
#include "capture/capture_worker_thread.h"
#include "capture/screen_grab.h"
#include "capture/screen_grab_model.h"
#include "capture/window_list.h"
#include "events/events.h"
#include "hook/hook_mode.h"
#include "overlay/overlay_window.h"
#include "scroll/scroll_capture.h"
#include "video/video_capture.h"
#include "settings/settings.h"
#include "settings/ui_lang.h"
#include "winsys/desktop.h"

namespace {

// The end of every run, reached by the scope's exit whatever happened inside: a result, an overlay closed from
// outside (WM_CLOSE, Alt+F4, End task), or an exception.
class RunEnd {
public:
    RunEnd() = default;
    RunEnd(const RunEnd&) = delete;
    RunEnd& operator=(const RunEnd&) = delete;
    ~RunEnd() {
        // Only a mode this run set goes back: a hotkey recording that was running before the run is not ours.
        if (hook_mode_taken) set_hook_mode(HookMode::Idle);
        CAPTURE_ACTIVE.exchange(false);
        try {
            send_event(event::CaptureEnded{});
        } catch (...) {
            // Out of memory for one queue entry; the GUI then misses only this notice.
        }
    }
    bool hook_mode_taken = false;
};

// The open overlay window of a run: the keyboard hook back to Idle, the window destroyed (unless something else
// already did) and OVERLAY_STATE cleared, in this order and on every way out.
class OpenOverlay {
public:
    OpenOverlay(OverlayState& state, RunEnd& end) : state_(state), end_(end) {}
    OpenOverlay(const OpenOverlay&) = delete;
    OpenOverlay& operator=(const OpenOverlay&) = delete;
    ~OpenOverlay() {
        if (end_.hook_mode_taken) set_hook_mode(HookMode::Idle);
        end_.hook_mode_taken = false;
        close_overlay_window(state_);
    }

private:
    OverlayState& state_;
    RunEnd& end_;
};

CaptureMode run_mode(CaptureMode mode) {
    const auto byte = static_cast<uint8_t>(mode);
    return byte <= static_cast<uint8_t>(CaptureMode::Scrolling) ? mode : CaptureMode::Video;
}

void capture_run_steps(CaptureMode mode, RunEnd& end) {
    const Settings settings = get_settings();
    const ScreenRect screen = virtual_screen_rect();
    // The only grab of the run: the overlay shows it and the screenshot is cut from it, so what the user selects
    // from is the screen at the moment of the command.
    MemDc grab = grab_screen_surface(screen);
    std::vector<WindowRect> windows = list_selectable_windows();
    std::vector<MonitorRect> monitors = list_monitors();
    std::unique_ptr<OverlayState> state =
        make_overlay_state(std::move(grab), std::move(windows), std::move(monitors), screen, mode, settings);

    if (!open_overlay_window(*state)) return;  // no message: the GUI still learns that the run ended
    {
        const OpenOverlay window(*state, end);
        // The window first: the hook must never forward to a stale window once it sees the new mode.
        CAPTURE_UI_HWND.exchange(state->hwnd);
        set_hook_mode(HookMode::Overlay);
        end.hook_mode_taken = true;
        show_overlay_window(*state);
        force_foreground(state->hwnd);
        run_overlay_loop(*state);
    }

    if (mode == CaptureMode::Scrolling) {
        // Any result but Cancel starts the scrolling capture; the frozen grab is not needed for it.
        const OverlayResult result = state->model.result;
        if (result == OverlayResult::Open || result == OverlayResult::Cancel || !state->model.selection) return;
        const ScreenRect selection = *state->model.selection;
        state.reset();
        if (std::optional<RgbaBitmap> image = scroll_capture(selection))
            spawn_capture_worker(
                {std::move(*image), settings.open_editor_after_capture ? CaptureAction::Edit : CaptureAction::Copy});
        return;
    }

    if (mode == CaptureMode::Video) {
        const OverlayResult result = state->model.result;
        if (result == OverlayResult::Open || result == OverlayResult::Cancel || !state->model.selection) return;
        const ScreenRect selection = *state->model.selection;
        state.reset();  // the frozen grab is not needed: the recording grabs the live screen
        video_capture(selection, settings);
        return;
    }

    const std::optional<CaptureAction> action =
        screenshot_action(mode, state->model.result, state->model.selection.has_value());
    if (!action) return;
    const ScreenRect selection = *state->model.selection;
    MemDc frozen = std::move(state->grab_dc);
    state.reset();  // the other surfaces are kept and the lists go before the copy is made
    // The frozen grab's top-left pixel is the virtual screen's.
    const ScreenRect grabbed{screen.left, screen.top, screen.left + frozen.width(), screen.top + frozen.height()};
    RgbaBitmap image =
        frozen.bits() ? crop_grab_to_rgba({frozen.bits(), static_cast<size_t>(frozen.byte_count())}, grabbed, selection)
                      : crop_grab_to_rgba(blank_screen_grab(grabbed), selection);  // no surface: the screen as black
    keep_surface(std::move(frozen));  // for the next capture
    spawn_capture_worker({std::move(image), *action});
}

void report_run_failure(std::string_view cause) noexcept {
    try {
        std::string message(tr("Die Aufnahme ist fehlgeschlagen.", "The capture failed."));
        if (!cause.empty()) message += "\n" + std::string(cause);
        send_event(event::Error{std::move(message)});
    } catch (...) {
        // Out of memory for the report as well; the run still ends properly.
    }
}

}  // namespace

void run_capture(CaptureMode mode) {
    if (CAPTURE_ACTIVE.exchange(true)) return;
    RunEnd end;
    // The tray thread's window procedure is below us: nothing may leave this function as an exception.
    try {
        capture_run_steps(run_mode(mode), end);
    } catch (const std::exception& error) {
        report_run_failure(error.what());
    } catch (...) {
        report_run_failure({});
    }
}
