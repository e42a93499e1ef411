#pragma once
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <optional>

#include "capture/capture_types.h"
#include "tray/tray_command.h"

// The capture run and the video recording are built on top of the tray; start-up plugs them in here before
// spawn_tray_thread. Unset, a capture command does nothing, nothing counts as recording and no video as saved.

// Runs one capture run to its end on the calling thread (the tray thread); returns at once while a run is active.
using CaptureRunner = void (*)(CaptureMode mode);
inline std::atomic<CaptureRunner> CAPTURE_RUNNER{nullptr};

// The video side as the tray sees it: whether a recording or its countdown runs, the request to end it, and the
// last video this process saved (copied out under its lock).
struct VideoHooks {
    std::atomic<bool (*)()> is_recording{nullptr};
    std::atomic<void (*)()> stop_recording{nullptr};
    std::atomic<std::optional<std::filesystem::path> (*)()> last_video_path{nullptr};
};
inline VideoHooks VIDEO_HOOKS;

// False while no video side is plugged in.
bool is_video_recording();

// Carries out one command on the tray thread; called only by the tray window procedure. Capture commands return
// when their run has ended; a run's nested loops dispatch further commands here re-entrantly. After every command
// the tooltip is refreshed, so a changed shortcut shows.
// Quit starts a watchdog that ends the process 3 s later (or once the entry writes that hold the exit are done),
// whatever the GUI is doing by then, sends Event::Quit and deletes the icon.
void dispatch_tray_command(HWND tray, TrayCommand command);
