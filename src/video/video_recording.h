#pragma once
// One video recording, from the selected area to the saved (or deleted) file: the windows, the countdown, the
// recorder thread, the polling while it runs and the outcome. The system behind it comes in as function objects:
// the window procedures, the message pump, the clock, the files and the recorder thread, so that the sequence
// runs natively against fakes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_types.h"
#include "events/events.h"
#include "base/result.h"
#include "base/system.h"
#include "video/video_panel_model.h"
#include "video/video_recorder.h"

// A started recorder thread.
struct RecorderRun {
    std::function<bool()> finished;  // without waiting
    // Waits for the thread's end: its result, or none when it ended without one.
    std::function<std::optional<Result<>>()> join;
};

struct VideoRecordingEnv {
    std::function<float(int32_t x, int32_t y)> scale_at;  // of the monitor nearest the point; 1 when unknown
    std::function<std::vector<MonitorRect>()> monitors;
    std::function<ScreenRect()> virtual_screen;

    // Creates and shows the frame and the panel for model, which outlives them.
    std::function<void(VideoPanelModel& model, const VideoWindowsLayout& layout)> open_windows;
    std::function<void()> repaint;        // both windows
    std::function<void()> close_windows;  // the panel, then the frame

    // Waits up to ms while serving the thread's messages; returns early when a WM_QUIT came (posted again).
    std::function<void(uint32_t ms)> serve_messages;
    std::function<int64_t()> now_ms;  // monotonic

    std::function<LocalTime()> local_time;
    // Creates folder (failures ignored) and returns a free path for stem with the extension mp4.
    std::function<std::filesystem::path(const std::filesystem::path& folder, const std::string& stem)> new_video_path;
    std::function<void(const std::filesystem::path&)> delete_file;  // failures ignored

    // Starts the thread "Lumiwren-Video" on job; the error is the system's text when it cannot be started.
    std::function<Result<RecorderRun>(RecordingJob job)> start_recorder;

    std::function<void(const std::filesystem::path&)> copy_file_to_clipboard;        // failures ignored
    std::function<void(const std::string& title, const std::string& text)> balloon;  // failures ignored
    std::function<void(Event)> send_event;
};

// Records recording_rect(area) into a new file in folder, after a countdown of countdown seconds. RECORDING is
// set for the whole call and STOP_RECORDING ends the countdown (nothing is made, nothing reported) or the
// recording. A saved video goes to the clipboard, LAST_VIDEO_PATH, a balloon and Event::VideoSaved; a discarded
// one is deleted silently; a failed one is deleted and reported as Event::Error. If anything throws, a running
// recorder is stopped and joined first and the windows are closed.
void run_video_recording(const ScreenRect& area, uint32_t countdown, const std::filesystem::path& folder,
                         const VideoRecordingEnv& env);

// "Video 2025-03-09 140507" for 9 March 2025, 14:05:07.
std::string video_file_stem(const LocalTime& time);

// The error dialog's text for a recorder's error text, in the current UI language.
std::string video_error_message(const std::string& error);

// The "video saved" balloon for a file name (UTF-8), in the current UI language.
struct BalloonContent {
    std::string title;
    std::string text;
};
BalloonContent video_saved_balloon(const std::string& file_name);

// The clipboard's file-drop block for one path: the 20-byte header (file list at offset 20, no drop point, wide
// characters) and the path as UTF-16 with unpaired surrogates replaced by U+FFFD, then two zero units.
std::vector<uint8_t> file_drop_block(std::u16string_view path);

// The path's own UTF-16 units where paths are UTF-16 (Windows: a name may hold an unpaired surrogate), else its
// bytes read as UTF-8 with malformed ones as U+FFFD.
std::u16string path_utf16_units(const std::filesystem::path& path);
