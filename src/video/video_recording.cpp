#include "video/video_recording.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <utility>

#include "base/ui_lang.h"
#include "base/utf.h"
#include "settings/json_text.h"
#include "settings/settings.h"
#include "video/video_flags.h"

namespace {

constexpr uint32_t COUNTDOWN_SLICE_MS = 50;
constexpr uint32_t SETTLE_MS = 60;
constexpr uint32_t POLL_MS = 100;
constexpr uint32_t DROP_FILES_HEADER = 20;

// Whatever happens inside a recording, it ends with the recorder joined, the windows closed, an unfinished file
// deleted and both flags cleared. The normal paths take these steps themselves, in their order; the destructor
// takes the ones still left when something threw.
class RecordingScope {
public:
    explicit RecordingScope(const VideoRecordingEnv& env) : env_(env) {
        RECORDING.exchange(true);
        STOP_RECORDING.exchange(false);
    }
    RecordingScope(const RecordingScope&) = delete;
    RecordingScope& operator=(const RecordingScope&) = delete;
    ~RecordingScope() {
        try {
            if (run_) {
                STOP_RECORDING.exchange(true);
                (void)join();
            }
            close_windows();
            if (unfinished_file_) env_.delete_file(*unfinished_file_);
        } catch (...) {
            // The clean-up itself failed (out of memory); the flags below must still be cleared.
        }
        clear_flags();
    }

    void open_windows(VideoPanelModel& model, const VideoWindowsLayout& layout) {
        windows_open_ = true;
        env_.open_windows(model, layout);
    }
    void close_windows() {
        if (!windows_open_) return;
        windows_open_ = false;
        env_.close_windows();
    }
    void clear_flags() {
        RECORDING.exchange(false);
        STOP_RECORDING.exchange(false);
    }
    void set_file(const std::filesystem::path& path) { unfinished_file_ = path; }
    void keep_file() { unfinished_file_.reset(); }
    void delete_file() {
        if (!unfinished_file_) return;
        const std::filesystem::path path = std::move(*unfinished_file_);
        unfinished_file_.reset();
        env_.delete_file(path);
    }
    void set_run(RecorderRun run) { run_ = std::move(run); }
    bool recorder_finished() const { return run_->finished(); }
    std::optional<Result<>> join() {
        RecorderRun run = std::move(*run_);
        run_.reset();
        return run.join();
    }

private:
    const VideoRecordingEnv& env_;
    bool windows_open_ = false;
    std::optional<std::filesystem::path> unfinished_file_;
    std::optional<RecorderRun> run_;
};

// False when a stop came during the countdown.
bool count_down(VideoPanelModel& model, uint32_t countdown, const VideoRecordingEnv& env) {
    for (uint32_t k = countdown; k >= 1; --k) {
        model.phase = VideoPhase::Countdown;
        model.seconds_left = k;
        env.repaint();
        const int64_t second_end = env.now_ms() + 1000;
        for (int64_t now = env.now_ms(); now < second_end; now = env.now_ms()) {
            if (STOP_RECORDING.load()) return false;
            env.serve_messages(static_cast<uint32_t>(std::min<int64_t>(COUNTDOWN_SLICE_MS, second_end - now)));
        }
        if (STOP_RECORDING.load()) return false;
    }
    return true;
}

// Repaints only when the whole second changes, and switches to Saving once a stop has been asked for.
void poll_until_finished(VideoPanelModel& model, RecordingScope& scope, const std::atomic<uint64_t>& elapsed,
                         const VideoRecordingEnv& env) {
    std::optional<uint64_t> shown_second;
    while (!scope.recorder_finished()) {
        env.serve_messages(POLL_MS);
        const uint64_t e = elapsed.load();
        if (shown_second != e / 1000) {
            shown_second = e / 1000;
            model.elapsed_ms = e;
            env.repaint();
        }
        if (STOP_RECORDING.load() && model.phase == VideoPhase::Recording) {
            model.phase = VideoPhase::Saving;
            env.repaint();
        }
    }
}

void announce_saved(const std::filesystem::path& path, const VideoRecordingEnv& env) {
    env.copy_file_to_clipboard(path);
    set_last_video_path(path);
    const std::u16string name = utf16_with_replacement(path_utf16_units(path.filename()));
    const BalloonContent balloon = video_saved_balloon(utf8_from_utf16(name).value_or(std::string{}));
    env.balloon(balloon.title, balloon.text);
    env.send_event(event::VideoSaved{path});
}

// A template, so that only the branch for this platform's kind of path is compiled.
template <class NativeString>
std::u16string units_of(const NativeString& native) {
    if constexpr (sizeof(typename NativeString::value_type) == sizeof(char16_t)) {
        return {native.begin(), native.end()};
    } else {
        return utf16_from_utf8(std::string_view(native.data(), native.size()));
    }
}

void put_u32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

void run_video_recording(const ScreenRect& area, uint32_t countdown_setting, const std::filesystem::path& folder,
                         const VideoRecordingEnv& env) {
    // What the settings page shows is what the recording waits.
    const uint32_t countdown = std::min(countdown_setting, VIDEO_COUNTDOWN_MAX_S);
    const ScreenRect rect = recording_rect(area);
    VideoPanelModel model;  // declared first: the scope may close the windows that show it only at its end
    RecordingScope scope(env);
    const float scale = env.scale_at((rect.left + rect.right) / 2, rect.bottom);
    model = make_video_panel_model(countdown, scale);
    const std::vector<MonitorRect> monitors = env.monitors();
    scope.open_windows(model, video_windows_layout(rect, scale, monitors, env.virtual_screen()));

    if (!count_down(model, countdown, env)) return;  // no file, no message
    model.phase = VideoPhase::Recording;
    env.repaint();
    // A stop in these 60 ms is not looked at here: it reaches the recorder before its first frame.
    env.serve_messages(SETTLE_MS);

    const std::filesystem::path path = env.new_video_path(folder, video_file_stem(env.local_time()));
    scope.set_file(path);  // the free name is taken by an empty file already
    auto elapsed = std::make_shared<std::atomic<uint64_t>>(0);
    Result<RecorderRun> started = env.start_recorder(RecordingJob{path, elapsed, rect});
    if (!started.ok()) {
        scope.delete_file();
        scope.close_windows();
        scope.clear_flags();
        env.send_event(event::Error{std::move(started.error)});
        return;
    }
    scope.set_run(std::move(*started.value));
    poll_until_finished(model, scope, *elapsed, env);
    const std::optional<Result<>> outcome = scope.join();
    const bool discard = model.discard;
    scope.close_windows();

    if (!outcome || !outcome->ok()) {
        const std::string error = outcome ? outcome->error : recorder_aborted_text();
        scope.delete_file();
        scope.clear_flags();
        env.send_event(event::Error{video_error_message(error)});
        return;
    }
    if (discard) {
        scope.delete_file();
        scope.clear_flags();
        return;
    }
    scope.keep_file();
    scope.clear_flags();
    announce_saved(path, env);
}

std::string video_file_stem(const LocalTime& time) {
    char stem[64];
    std::snprintf(stem, sizeof stem, "Video %04d-%02d-%02d %02d%02d%02d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return stem;
}

std::string video_error_message(const std::string& error) {
    return std::string(tr("Das Video konnte nicht aufgenommen werden.", "The video could not be recorded.")) + "\n\n" +
           error;
}

BalloonContent video_saved_balloon(const std::string& file_name) {
    return {
        std::string(tr("Video gespeichert", "Video saved")),
        file_name + "\n" +
            std::string(tr("In die Zwischenablage kopiert \u2013 klicken, um den Ordner zu \u00f6ffnen.",
                           "Copied to the clipboard \u2013 click to open the folder.")),
    };
}

std::u16string path_utf16_units(const std::filesystem::path& path) { return units_of(path.native()); }

std::vector<uint8_t> file_drop_block(std::u16string_view path) {
    const std::u16string units = utf16_with_replacement(path);
    std::vector<uint8_t> block;
    block.reserve(DROP_FILES_HEADER + 2 * (units.size() + 2));
    put_u32(block, DROP_FILES_HEADER);  // where the file list starts
    put_u32(block, 0);                  // drop point x
    put_u32(block, 0);                  // drop point y
    put_u32(block, 0);                  // not in the non-client area
    put_u32(block, 1);                  // wide characters
    for (const char16_t unit : units) {
        block.push_back(static_cast<uint8_t>(unit & 0xFF));
        block.push_back(static_cast<uint8_t>(unit >> 8));
    }
    block.insert(block.end(), 4, 0);  // the end of the name, then the end of the list
    return block;
}
