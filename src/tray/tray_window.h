#pragma once
#include <windows.h>

#include <atomic>

#include "tray/tray_command.h"

// The tray thread's hidden window, target of every WM_TRAY_COMMAND. Set as soon as the window exists (posted
// messages queue from then on, before its loop runs), null before that and again once the window is gone.
inline std::atomic<HWND> TRAY_HWND{nullptr};

// WM_TRAY_COMMAND(command, 0); posted, never sent, so no sender waits for a capture run. A failed post is ignored.
inline void post_tray_command(HWND window, TrayCommand command) {
    (void)PostMessageW(window, WM_TRAY_COMMAND, static_cast<WPARAM>(command), 0);
}
