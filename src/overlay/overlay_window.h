#pragma once
// The selection overlay window "Lumiwren.Overlay": a topmost tool window over the whole virtual screen that shows
// the frozen grab and feeds pointer, key and timer messages to the overlay model. Tray thread only.
//
// A capture run uses it in this order:
//   auto state = make_overlay_state(grab_screen_surface(screen), windows, monitors, screen, mode, settings);
//   if (open_overlay_window(*state)) {
//       CAPTURE_UI_HWND.exchange(state->hwnd); set_hook_mode(HookMode::Overlay);
//       show_overlay_window(*state); force_foreground(state->hwnd);
//       run_overlay_loop(*state);
//       set_hook_mode(HookMode::Idle);
//       close_overlay_window(*state);
//   }
//   then state->model.result and state->model.selection; state->grab_dc holds the frozen pixels.
#include <windows.h>

#include <memory>
#include <vector>

#include "capture/screen_grab.h"
#include "overlay/overlay_layout.h"
#include "overlay/overlay_model.h"
#include "settings/settings.h"

inline constexpr wchar_t OVERLAY_CLASS_NAME[] = L"Lumiwren.Overlay";
inline constexpr UINT_PTR OVERLAY_TIMER = 1;
inline constexpr UINT OVERLAY_TIMER_MS = 80;

// One open overlay. Heap-allocated and not moved while the window lives: env points back into it.
struct OverlayState {
    OverlayModel model;
    // The frozen virtual screen, as grabbed: what the bright area shows and what a screenshot is cut from. Its
    // top-left pixel is the screen's.
    MemDc grab_dc;
    MemDc dim_dc;         // the grab through DIM_TABLE
    MemDc back_dc;        // back buffer of the partial repaints, made at the first one
    OverlayScene shown;   // the scene the window shows once the invalidated parts are painted
    HWND hwnd = nullptr;  // null until created, and again once destroyed
    OverlayEnv env;       // the system behind the model's questions

    OverlayState() = default;
    OverlayState(const OverlayState&) = delete;
    OverlayState& operator=(const OverlayState&) = delete;
    // Keeps the surfaces still here for the next capture (keep_surface).
    ~OverlayState();
};

// The state that overlay_wnd_proc acts on; set by open_overlay_window, cleared by close_overlay_window.
inline thread_local OverlayState* OVERLAY_STATE = nullptr;

// The state around grab, which becomes the bright surface as it is; the dimmed surface of its size (a kept one when
// there is one), the snap edges and the model's opening values. screen is the virtual screen that grab was taken of.
std::unique_ptr<OverlayState> make_overlay_state(MemDc grab, std::vector<WindowRect> windows,
                                                 std::vector<MonitorRect> monitors, ScreenRect screen, CaptureMode mode,
                                                 const Settings& settings);

// Registers the class, points OVERLAY_STATE at state and creates the (still hidden) window exactly over the
// screen; then reads the pointer and what a click there would select. False, with OVERLAY_STATE cleared, when the
// window cannot be created.
bool open_overlay_window(OverlayState& state);

// Shows the window topmost and starts the 80 ms timer. Bringing it to the foreground is the caller's step.
void show_overlay_window(const OverlayState& state);

// Serves the thread's messages (tray window included) until the overlay has a result. A WM_QUIT is posted again
// for the outer loop and ends the overlay as Cancel.
void run_overlay_loop(OverlayState& state);

// Destroys the window unless something else already did, and clears OVERLAY_STATE.
void close_overlay_window(OverlayState& state);

LRESULT CALLBACK overlay_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
