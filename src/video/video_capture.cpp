/*
 * Runs one screen recording from start to end on the calling thread. video_capture chooses the
 * folder and hands run_video_recording a table of callbacks for the screen, windows, clock, files,
 * recorder thread, clipboard and messages. The window callbacks share one VideoPanelState on
 * video_capture's stack, so the table must not be used after that call returns.
 */
#include "video/video_capture.h"

#include <windows.h>
#include <shellscalingapi.h>

#include <chrono>
#include <memory>
#include <system_error>

#include "capture/screen_grab.h"
#include "capture/window_list.h"
#include "events/events.h"
#include "images/image_files.h"
#include "scroll/pump_messages.h"
#include "tray/tray_icon.h"
#include "tray/tray_window.h"
#include "video/record_video_thread.h"
#include "video/video_clipboard.h"
#include "video/video_recording.h"
#include "video/video_windows.h"
#include "winsys/folders.h"

namespace {

// Display scale at a screen point, 1.0 being 96 dpi: 144 dpi gives 1.5. A point outside every
// monitor takes the nearest one, and a failed query counts as unscaled.
float scale_at(int32_t x, int32_t y) {
    const HMONITOR monitor = MonitorFromPoint({x, y}, MONITOR_DEFAULTTONEAREST);
    UINT dpi_x = 0, dpi_y = 0;
    if (!monitor || GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y) != S_OK || dpi_x == 0) return 1.0f;
    return static_cast<float>(dpi_x) / 96.0f;
}

// Steady clock, so setting the system time cannot shift a countdown or elapsed time; only
// differences between two values mean anything.
int64_t steady_now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::filesystem::path new_video_path(const std::filesystem::path& folder, const std::string& stem) {
    std::error_code ignored;
    // A folder that cannot be made is not reported here: the recorder cannot create its file and says so.
    std::filesystem::create_directories(folder, ignored);
    return unique_path(folder, stem, "mp4");
}

void delete_file(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

void show_balloon(const std::string& title, const std::string& text) {
    // Loaded once, so the handle tested is the handle used even if the tray thread clears it.
    // Without a tray window the balloon is dropped.
    if (HWND tray = TRAY_HWND.load()) show_tray_balloon(tray, title, text);
}

VideoRecordingEnv system_recording_env(VideoPanelState& windows) {
    return {
        .scale_at = scale_at,
        .monitors = list_monitors,
        .virtual_screen = virtual_screen_rect,
        .open_windows =
            [&windows](VideoPanelModel& model, const VideoWindowsLayout& layout) {
                // Set before the windows open and cleared only after they close, so the pointer is
                // valid for as long as they exist.
                windows.model = &model;
                open_video_windows(windows, layout);
            },
        .repaint = [&windows] { repaint_video_windows(windows); },
        .close_windows =
            [&windows] {
                close_video_windows(windows);
                windows.model = nullptr;
            },
        .serve_messages = pump_messages_for,
        .now_ms = steady_now_ms,
        .local_time = local_time_now,
        .new_video_path = new_video_path,
        .delete_file = delete_file,
        .start_recorder =
            [](RecordingJob job) {
                // The job moves into the closure, which the thread's record keeps; a reference to
                // this parameter would dangle once the lambda returns.
                return start_recorder_thread([job = std::move(job)] { return record_video_thread(job); });
            },
        .copy_file_to_clipboard = copy_file_to_clipboard,
        .balloon = show_balloon,
        .send_event = send_event,
    };
}

}  // namespace

void video_capture(const ScreenRect& area, const Settings& settings) {
    const std::filesystem::path folder = settings.video_dir ? *settings.video_dir : default_video_dir();
    VideoPanelState windows;
    run_video_recording(area, settings.video_countdown, folder, system_recording_env(windows));
}
