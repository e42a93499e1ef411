#pragma once
#include <windows.h>

#include <atomic>

// The capture window that receives WM_OVERLAY_KEY from the keyboard hook: the overlay while it is open, later the
// scroll panel. Written before HOOK_MODE, so the hook never forwards to a stale window when it sees the new mode;
// never reset, it keeps the last window after a run.
inline std::atomic<HWND> CAPTURE_UI_HWND{nullptr};

// A capture run is in progress: set by the exchange that opens a run, cleared at its end. At most one run at a time.
inline std::atomic<bool> CAPTURE_ACTIVE{false};
