#pragma once
// The selection overlay window "Lumiwren.Overlay": a topmost tool window over the whole virtual screen that shows
// the frozen grab and feeds pointer, key and timer messages to the overlay model. Tray thread only.
//
// A capture run uses it in this order:
//   auto state = make_overlay_state(grab, windows, monitors, screen, mode, settings);
//   if (open_overlay_window(*state)) {
//       CAPTURE_UI_HWND.exchange(state->hwnd); set_hook_mode(HookMode::Overlay);
//       show_overlay_window(*state); force_foreground(state->hwnd);
//       run_overlay_loop(*state);
//       set_hook_mode(HookMode::Idle);
//       close_overlay_window(*state);
//   }
//   then state->model.result and state->model.selection; state->grab holds the frozen pixels.
#include <windows.h>

#include <memory>
#include <vector>

#include "capture/screen_grab.h"
#include "overlay/overlay_model.h"
#include "settings/settings.h"

inline constexpr wchar_t OVERLAY_CLASS_NAME[] = L"Lumiwren.Overlay";
inline constexpr UINT_PTR OVERLAY_TIMER = 1;
inline constexpr UINT OVERLAY_TIMER_MS = 80;

// One open overlay. Heap-allocated and not moved while the window lives: env points back into it.
struct OverlayState {
    OverlayModel model;
    ScreenGrab grab;      // the frozen virtual screen that a screenshot is cut from
    MemDc grab_dc;        // the grab as it is: the bright area
    MemDc dim_dc;         // the grab through DIM_TABLE
    MemDc back_dc;        // back buffer of every paint
    HWND hwnd = nullptr;  // null until created, and again once destroyed
    OverlayEnv env;       // the system behind the model's questions
};

// The state that overlay_wnd_proc acts on; set by open_overlay_window, cleared by close_overlay_window.
inline thread_local OverlayState* OVERLAY_STATE = nullptr;

// The three surfaces of the grab's size, the snap edges and the model's opening values. screen is the virtual
// screen that grab was taken of.
std::unique_ptr<OverlayState> make_overlay_state(ScreenGrab grab, std::vector<WindowRect> windows,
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
