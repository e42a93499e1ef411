#pragma once
// The process-wide state of video recording that other threads and modules look at.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

// A recording, its countdown included, is in progress: ToggleVideo then stops it instead of starting another.
inline std::atomic<bool> RECORDING{false};
// The request to end the countdown or the recording: set by the panel's buttons and by ToggleVideo, read by the
// countdown, the recording windows and, before every frame, the recorder.
inline std::atomic<bool> STOP_RECORDING{false};

// The last video this process saved; the tray reveals it when its balloon is clicked. Locked only for one copy.
struct LastVideoPath {
    std::mutex lock;
    std::optional<std::filesystem::path> path;
};
inline LastVideoPath LAST_VIDEO_PATH;

inline bool is_recording() { return RECORDING.load(); }

// Ends the running countdown or recording. Harmless when none runs: a recording clears the flag as it starts.
inline void request_stop_recording() { STOP_RECORDING.exchange(true); }

inline std::optional<std::filesystem::path> last_video_path() {
    const std::lock_guard held(LAST_VIDEO_PATH.lock);
    return LAST_VIDEO_PATH.path;
}

inline void set_last_video_path(const std::filesystem::path& path) {
    std::filesystem::path copy = path;  // allocated before the lock is taken
    const std::lock_guard held(LAST_VIDEO_PATH.lock);
    LAST_VIDEO_PATH.path = std::move(copy);
}
