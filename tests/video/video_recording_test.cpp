/*
 * Runs whole recordings from countdown to saved, discarded or failed, against a scripted system in
 * place of windows, disk, clipboard and recorder thread. run_video_recording calls back through
 * the environment's functions; serving messages advances the clock and fires scripted clicks and
 * stop requests, which reach the recording through its panel model and the global stop flag. Each
 * test scripts its actions first, then calls run, which returns when the recording is over, and
 * then inspects what the fake collected. The flags and the last video path are globals, so the
 * fixture resets the path before each test and checks the flags after it. The last tests cover the
 * file name, the balloon text, the clipboard block and the UTF-16 repair.
 */
#include "video/video_recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <vector>

#include "base/ui_lang.h"
#include "base/utf.h"
#include "support/lang_scope.h"
#include "video/video_flags.h"

namespace {

// The system around a recording, with a recorder that runs until it is stopped and a clock that moves only
// while messages are served. Scripted actions fire once the clock has reached their time, as if a click or a
// hotkey had arrived in that wait.
struct FakeSystem {
    // What the recorder thread ends with: its result, or none for a thread that died without one.
    std::optional<Result<>> recorder_result = Result<>::success();
    // Makes the first poll report the end, with no stop request needed.
    bool recorder_ends_by_itself = false;  // a failure before any stop
    std::optional<std::string> start_error;
    // Counted down only once the stop flag is set. With 2, the first two polls after the stop say
    // no and the third says yes.
    int finishing_polls = 2;  // polls between the stop and the recorder's end

    int64_t now = 0;
    std::vector<std::pair<int64_t, std::function<void()>>> script;
    // Points at the recording's own model and is valid only between open_windows and
    // close_windows; null otherwise.
    VideoPanelModel* model = nullptr;
    bool windows_open = false;
    std::vector<VideoPhase> painted_phases;
    // The files that exist at the moment: added when a path is handed out, removed on deletion.
    std::set<std::filesystem::path> files;
    std::vector<std::filesystem::path> deleted;
    std::vector<std::filesystem::path> clipboard;
    std::vector<std::string> balloons;
    std::vector<Event> events;
    bool recorder_started = false;
    bool recorder_joined = false;
    std::optional<RecordingJob> job;
    std::function<void()> throw_in_wait;  // called in every wait once set

    // Actions due in the same wait run in the order they were added. An action must not call this
    // itself, because the wait is iterating over the script at that time.
    void at(int64_t ms, std::function<void()> action) { script.emplace_back(ms, std::move(action)); }
    // A release in the middle of a button as the panel last painted it.
    void click(VideoPanelButton button) {
        // The rectangles come from the last paint, so this may be called only while the windows
        // are open. They are kept for hidden buttons too, which lets a test click where a button
        // would be.
        const ScreenRect& r = button == VideoPanelButton::Stop ? model->stop_rect : model->discard_rect;
        if (video_panel_click(*model, (r.left + r.right) / 2, (r.top + r.bottom) / 2)) request_stop_recording();
    }

    // The functions hold a pointer to this object, so it has to stay in place for as long as the
    // environment is used.
    VideoRecordingEnv env() {
        return {
            .scale_at = [](int32_t, int32_t) { return 1.0f; },
            .monitors =
                [] {
                    return std::vector<MonitorRect>{{0, 0, 1920, 1080}};
                },
            .virtual_screen =
                [] {
                    return ScreenRect{0, 0, 1920, 1080};
                },
            .open_windows =
                [this](VideoPanelModel& m, const VideoWindowsLayout&) {
                    // The model has to be set before painting, since paint does nothing without
                    // one.
                    model = &m;
                    windows_open = true;
                    paint();
                },
            .repaint = [this] { paint(); },
            .close_windows =
                [this] {
                    // A phase that is wrong during closing therefore shows up in painted_phases as
                    // well.
                    paint();  // windows still get messages while they are destroyed
                    windows_open = false;
                    model = nullptr;
                },
            .serve_messages =
                [this](uint32_t ms) {
                    // Thrown before the clock moves, so no scripted action runs in a wait that
                    // fails.
                    if (throw_in_wait) throw_in_wait();
                    now += ms;
                    // The entry is emptied before its action runs, so each action fires once even
                    // if it throws.
                    for (auto& [when, action] : script)
                        if (action && when <= now) std::exchange(action, nullptr)();
                },
            .now_ms = [this] { return now; },
            .local_time = [] { return LocalTime{2025, 3, 9, 14, 5, 7, 0}; },
            .new_video_path =
                [this](const std::filesystem::path& folder, const std::string& stem) {
                    // The file counts as existing as soon as its path is handed out, so every path
                    // that ends without a video has to delete it.
                    const std::filesystem::path path = folder / (stem + ".mp4");
                    files.insert(path);
                    return path;
                },
            .delete_file =
                [this](const std::filesystem::path& path) {
                    deleted.push_back(path);
                    files.erase(path);
                },
            .start_recorder = [this](RecordingJob j) { return start(std::move(j)); },
            .copy_file_to_clipboard = [this](const std::filesystem::path& path) { clipboard.push_back(path); },
            .balloon = [this](const std::string& title, const std::string&) { balloons.push_back(title); },
            .send_event = [this](Event e) { events.push_back(std::move(e)); },
        };
    }

    void paint() {
        // A repaint after the windows have closed is ignored.
        if (!model) return;
        (void)layout_video_panel(*model, 380, 52);
        painted_phases.push_back(model->phase);
    }

    Result<RecorderRun> start(RecordingJob j) {
        // A failed start leaves recorder_started false and job empty.
        if (start_error) return Result<RecorderRun>::failure(*start_error);
        recorder_started = true;
        job = std::move(j);
        return Result<RecorderRun>::success(RecorderRun{
            .finished =
                [this] {
                    // Stands in for the recorder thread's progress: each poll adds 100 ms to the
                    // counter shared with the recording.
                    job->elapsed_ms->fetch_add(100);
                    if (recorder_ends_by_itself) return true;
                    return STOP_RECORDING.load() && finishing_polls-- <= 0;
                },
            .join =
                [this] {
                    recorder_joined = true;
                    return recorder_result;
                },
        });
    }

    // The area is 401 x 237, odd in both directions on purpose, since the recorded size has to be
    // even.
    void run(uint32_t countdown = 3) { run_video_recording({100, 100, 501, 337}, countdown, "videos", env()); }

    std::vector<std::string> error_texts() const {
        std::vector<std::string> texts;
        for (const Event& e : events)
            if (const auto* error = std::get_if<event::Error>(&e)) texts.push_back(error->text);
        return texts;
    }
    bool saw_phase(VideoPhase phase) const {
        return std::find(painted_phases.begin(), painted_phases.end(), phase) != painted_phases.end();
    }
};

struct VideoRecording : testing::Test {
    LangScope english{1};
    FakeSystem system;
    // Follows from the fixed local time and the folder that run passes in.
    const std::filesystem::path video = std::filesystem::path("videos") / "Video 2025-03-09 140507.mp4";

    // The path outlives a test, and a leftover one would hide that a discarded video was wrongly
    // remembered.
    void SetUp() override { LAST_VIDEO_PATH.path.reset(); }
    void TearDown() override {
        // Every way out leaves both flags clear and no window behind.
        EXPECT_FALSE(RECORDING.load());
        EXPECT_FALSE(STOP_RECORDING.load());
        EXPECT_FALSE(system.windows_open);
    }
};

// 1500 ms is halfway through the three second countdown. Both files and deleted stay empty, so no
// path is even reserved before the countdown has ended.
TEST_F(VideoRecording, StopDuringTheCountdownMakesNothing) {
    system.at(1500, [&] { system.click(VideoPanelButton::Stop); });
    system.run();
    EXPECT_FALSE(system.recorder_started);
    EXPECT_TRUE(system.files.empty());
    EXPECT_TRUE(system.deleted.empty());
    EXPECT_TRUE(system.events.empty());
    EXPECT_FALSE(system.saw_phase(VideoPhase::Recording));
}

TEST_F(VideoRecording, ToggleVideoDuringTheCountdownMakesNothing) {
    bool recording_seen = false;
    system.at(100, [&] {
        // The countdown already counts as recording, so a second ToggleVideo stops it instead of
        // starting another run.
        recording_seen = is_recording();
        request_stop_recording();
    });
    system.run();
    EXPECT_TRUE(recording_seen);
    EXPECT_FALSE(system.recorder_started);
    EXPECT_TRUE(system.events.empty());
}

TEST_F(VideoRecording, StopSavesAndAnnounces) {
    // Three seconds of countdown, then two of recording.
    system.at(5000, [&] { system.click(VideoPanelButton::Stop); });
    system.run();
    ASSERT_TRUE(system.job);
    // The selection 401 x 237 records as 400 x 236 from its top-left corner.
    EXPECT_EQ(system.job->rect, (ScreenRect{100, 100, 500, 336}));
    EXPECT_EQ(system.job->path, video);
    EXPECT_TRUE(system.recorder_joined);
    EXPECT_EQ(system.files, std::set{video});
    EXPECT_EQ(system.clipboard, std::vector{video});
    EXPECT_EQ(system.balloons, std::vector<std::string>{"Video saved"});
    EXPECT_EQ(last_video_path(), video);
    ASSERT_EQ(system.events.size(), 1u);
    EXPECT_EQ(std::get<event::VideoSaved>(system.events[0]).path, video);
    EXPECT_TRUE(system.saw_phase(VideoPhase::Saving));
}

// The recorder is still joined on a discard, but nothing is announced, copied or remembered.
TEST_F(VideoRecording, DiscardDeletesSilently) {
    system.at(5000, [&] { system.click(VideoPanelButton::Discard); });
    system.run();
    EXPECT_TRUE(system.recorder_joined);
    EXPECT_EQ(system.deleted, std::vector{video});
    EXPECT_TRUE(system.files.empty());
    EXPECT_TRUE(system.events.empty());
    EXPECT_TRUE(system.clipboard.empty());
    EXPECT_TRUE(system.balloons.empty());
    EXPECT_EQ(last_video_path(), std::nullopt);
}

TEST_F(VideoRecording, TheHiddenDiscardButtonWhileSavingKeepsTheVideo) {
    // A longer finish keeps the panel in the saving phase until the click at 5250 arrives.
    system.finishing_polls = 5;
    system.at(5000, request_stop_recording);  // ToggleVideo: the panel switches to saving
    system.at(5250, [&] {
        // Inside a lambda this leaves only the lambda; the test itself carries on and fails at the
        // end.
        ASSERT_EQ(system.model->phase, VideoPhase::Saving);
        system.click(VideoPanelButton::Discard);
    });
    system.run();
    EXPECT_TRUE(system.deleted.empty());
    EXPECT_EQ(system.files, std::set{video});
    ASSERT_EQ(system.events.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<event::VideoSaved>(system.events[0]));
}

// The recorder's own text follows a general sentence and a blank line, and the unusable file is
// removed.
TEST_F(VideoRecording, RecorderErrorDeletesAndReports) {
    system.recorder_ends_by_itself = true;
    system.recorder_result = Result<>::failure("The parameter is incorrect.");
    system.run(0);
    EXPECT_EQ(system.deleted, std::vector{video});
    EXPECT_TRUE(system.files.empty());
    EXPECT_EQ(system.error_texts(),
              std::vector<std::string>{"The video could not be recorded.\n\nThe parameter is incorrect."});
    EXPECT_TRUE(system.clipboard.empty());
}

TEST_F(VideoRecording, RecorderThatDiedIsReportedInTheUiLanguage) {
    system.recorder_ends_by_itself = true;
    system.recorder_result = std::nullopt;
    {
        // The scope ends before the second run, which is how the same failure is reported once in
        // German and once in English.
        LangScope german{0};
        system.run(0);
    }
    EXPECT_TRUE(system.files.empty());
    EXPECT_EQ(system.error_texts(),
              std::vector<std::string>{"Das Video konnte nicht aufgenommen werden.\n\nAufnahme-Thread abgebrochen"});
    // The same system is used again, so the first run's error has to go before the texts are
    // compared.
    system.events.clear();
    system.run(0);
    EXPECT_EQ(system.error_texts(), std::vector<std::string>{"The video could not be recorded.\n\n"
                                                             "The recording thread ended unexpectedly."});
}

TEST_F(VideoRecording, ThreadThatCannotStartLeavesNoFile) {
    system.start_error = "Not enough resources are available.";
    system.run(0);
    EXPECT_TRUE(system.files.empty());
    // Unlike a failure during recording, this text is reported without the general sentence in
    // front.
    EXPECT_EQ(system.error_texts(), std::vector<std::string>{"Not enough resources are available."});
}

TEST_F(VideoRecording, WithoutCountdownTheFirstPaintIsRecording) {
    system.at(1000, request_stop_recording);
    system.run(0);
    // front() on an empty vector is undefined, so the test stops here if nothing was painted.
    ASSERT_FALSE(system.painted_phases.empty());
    EXPECT_EQ(system.painted_phases.front(), VideoPhase::Recording);
    EXPECT_FALSE(system.saw_phase(VideoPhase::Countdown));
}

TEST_F(VideoRecording, CountdownShowsEverySecond) {
    system.at(3500, request_stop_recording);
    std::vector<uint32_t> shown;
    // Each sample is taken shortly after a second begins: at 10, 1010 and 2010 ms of a 3000 ms
    // countdown.
    system.at(10, [&] { shown.push_back(system.model->seconds_left); });
    system.at(1010, [&] { shown.push_back(system.model->seconds_left); });
    system.at(2010, [&] { shown.push_back(system.model->seconds_left); });
    system.run(3);
    EXPECT_EQ(shown, (std::vector<uint32_t>{3, 2, 1}));
    EXPECT_TRUE(system.recorder_started);
}

TEST_F(VideoRecording, ACountdownBeyondTheLimitWaitsTheLimitTheSettingsPageShows) {
    // The stop comes half a second after the limit of ten seconds. Had the countdown really been
    // thirty, it would have fallen into the countdown and no recorder would have started.
    system.at(10'500, request_stop_recording);
    std::vector<uint32_t> shown;
    system.at(10, [&] { shown.push_back(system.model->seconds_left); });
    system.at(9010, [&] { shown.push_back(system.model->seconds_left); });
    system.run(30);  // a hand-edited settings file
    EXPECT_EQ(shown, (std::vector<uint32_t>{10, 1}));
    EXPECT_TRUE(system.recorder_started) << "recording after ten seconds, not thirty";
}

TEST_F(VideoRecording, AnExceptionStopsAndJoinsTheRecorderFirst) {
    // The action only arms the exception; the next wait throws it, and so does each one after
    // that, including any made while cleaning up.
    system.at(2000, [&] { system.throw_in_wait = [] { throw std::runtime_error("out of memory"); }; });
    EXPECT_THROW(system.run(0), std::runtime_error);
    EXPECT_TRUE(system.recorder_joined);
    EXPECT_TRUE(system.files.empty());
}

// The 42 milliseconds do not appear in the name.
TEST(VideoFileStem, ZeroPadded) { EXPECT_EQ(video_file_stem({2025, 3, 9, 14, 5, 7, 42}), "Video 2025-03-09 140507"); }

TEST(VideoSavedBalloon, FileNameThenHint) {
    LangScope german{0};
    const BalloonContent balloon = video_saved_balloon("Video 2025-03-09 140507.mp4");
    EXPECT_EQ(balloon.title, "Video gespeichert");
    EXPECT_EQ(
        balloon.text,
        "Video 2025-03-09 140507.mp4\nIn die Zwischenablage kopiert \u2013 klicken, um den Ordner zu \u00f6ffnen.");
}

// The path is 9 UTF-16 units, and the unpaired surrogate becomes one replacement unit, so the
// length stays the same: 20 + 2 * (9 + 2) = 42 bytes. In the header, the Windows DROPFILES
// structure, the leading 20 is the offset of the path and the final 1 marks it as wide characters.
TEST(FileDropBlock, HeaderThenTheDoublyTerminatedPath) {
    const std::vector<uint8_t> block = file_drop_block(u"C:\\a\xD800.mp4");
    const std::vector<uint8_t> header{20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    ASSERT_EQ(block.size(), 20u + 2 * (9 + 2));
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 20), header);
    std::u16string units;
    // Puts the units together from bytes, low byte first.
    for (size_t i = 20; i < block.size(); i += 2) units.push_back(static_cast<char16_t>(block[i] | block[i + 1] << 8));
    // The explicit length 11 keeps both terminators; without it the string would end at the first
    // one.
    EXPECT_EQ(units, std::u16string(u"C:\\a\uFFFD.mp4\0\0", 11));
}

// A proper pair passes through unchanged. A low surrogate followed by a high one is not a pair, so
// both are replaced, and a high surrogate as the last unit has nothing to pair with.
TEST(Utf16WithReplacement, OnlyUnpairedSurrogatesAreReplaced) {
    EXPECT_EQ(utf16_with_replacement(u"a\U0001F600b"), u"a\U0001F600b");
    EXPECT_EQ(utf16_with_replacement(std::u16string(u"\xDC00\xD800", 2)), u"\uFFFD\uFFFD");
    EXPECT_EQ(utf16_with_replacement(std::u16string(u"x\xD800", 2)), u"x\uFFFD");
}

}  // namespace
