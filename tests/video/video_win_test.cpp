// The recorder and the recording windows against the real system of the Wine prefix: Media Foundation, GDI,
// the clipboard, the thread, and the windows on this thread (which plays the tray thread).
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <variant>
#include <vector>

#include "capture/screen_grab.h"
#include "events/events.h"
#include "support/lang_scope.h"
#include "support/temp_folder.h"
#include "base/ui_lang.h"
#include "video/record_video_thread.h"
#include "video/video_capture.h"
#include "video/video_clipboard.h"
#include "video/video_flags.h"
#include "video/video_windows.h"

namespace {

namespace fs = std::filesystem;

// Wine's sink writer refuses to be created (E_INVALIDARG); on Windows it records.
bool running_on_wine() {
    // Wine's ntdll exports wine_get_version and the one in Windows does not, so finding the symbol
    // tells the two apart.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The error_code overload turns a missing or unreadable folder into an empty list instead of an
// exception, so an empty result alone does not prove that the folder exists.
std::vector<fs::path> mp4_files(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".mp4") found.push_back(entry.path());
    return found;
}

// Keeps the order of the events and drops every other kind, so the size of the result counts
// errors only.
std::vector<std::string> error_texts(const std::vector<Event>& events) {
    std::vector<std::string> texts;
    for (const Event& e : events)
        if (const auto* error = std::get_if<event::Error>(&e)) texts.push_back(error->text);
    return texts;
}

// --- The recorder thread ----------------------------------------------------------------------------------------

TEST(RecorderThread, JoinGivesTheBodysResult) {
    // A manual-reset event, initially unset, holds the body back. Without it the thread could end
    // before finished() is checked, and the check would depend on timing.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Result<RecorderRun> run = start_recorder_thread([release] {
        WaitForSingleObject(release, INFINITE);
        return Result<>::failure("done");
    });
    ASSERT_TRUE(run.ok()) << run.error;
    EXPECT_FALSE(run.value->finished());
    SetEvent(release);
    // Two layers: an empty optional means the body never returned a result, while a failed Result
    // inside it is what the body returned. ASSERT_TRUE looks at the outer layer only, so the
    // failure "done" still passes it.
    const std::optional<Result<>> result = run.value->join();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, "done");
    CloseHandle(release);
}

TEST(RecorderThread, ExceptionsAndAbnormalEndsAreCaught) {
    LangScope english{1};
    {
        // A std::exception becomes a failed result: the fixed sentence, a line break, then what().
        Result<RecorderRun> run = start_recorder_thread([]() -> Result<> { throw std::runtime_error("bad alloc"); });
        ASSERT_TRUE(run.ok());
        const std::optional<Result<>> result = run.value->join();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->error, "The recording thread ended unexpectedly.\nbad alloc");
    }
    {
        // An int carries no what() text, so nothing is reported in its place and join() gives the
        // empty optional.
        Result<RecorderRun> run = start_recorder_thread([]() -> Result<> { throw 42; });
        ASSERT_TRUE(run.ok());
        EXPECT_EQ(run.value->join(), std::nullopt);
    }
    {
        // A thread that ends without returning: no result, which the recording reports as an aborted thread.
        Result<RecorderRun> run = start_recorder_thread([]() -> Result<> { ExitThread(3); });
        ASSERT_TRUE(run.ok());
        EXPECT_EQ(run.value->join(), std::nullopt);
    }
}

TEST(RecordVideoThread, FailsWithTheSystemsTextUnderWine) {
    if (!running_on_wine()) GTEST_SKIP() << "the sink writer works here";
    TempFolder folder;
    const RecordingJob job{folder / "clip.mp4", std::make_shared<std::atomic<uint64_t>>(0), {0, 0, 320, 240}};
    // The flag is global to the process and other tests here set it, so it is cleared before the
    // recorder runs. The call is made directly on the test's thread, which is why no join is
    // needed.
    STOP_RECORDING = false;
    const Result<> result = record_video_thread(job);
    ASSERT_FALSE(result.ok());
    EXPECT_FALSE(result.error.empty());
    // Media Foundation itself started: the text is the writer's, without the start-up failure's code.
    EXPECT_EQ(result.error.find("(0x"), std::string::npos) << result.error;
    std::printf("sink writer failure under Wine: %s\n", result.error.c_str());
}

// --- The clipboard --------------------------------------------------------------------------------------------

TEST(VideoClipboard, TheFileAsADrop) {
    // The spaces and the non-ASCII letter check that the name survives as wide characters. The
    // file itself is never created, since the drop carries only its path.
    const fs::path path = fs::temp_directory_path() / L"Video 2025-03-09 140507 \u00e4.mp4";
    copy_file_to_clipboard(path);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The clipboard keeps ownership of this handle, so the name is copied out before
    // CloseClipboard and the handle is not freed here.
    const auto drop = static_cast<HDROP>(GetClipboardData(CF_HDROP));
    ASSERT_NE(drop, nullptr);
    // Index 0xFFFFFFFF asks for the number of files instead of a name.
    EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 1u);
    wchar_t name[MAX_PATH] = {};
    DragQueryFileW(drop, 0, name, MAX_PATH);
    CloseClipboard();
    EXPECT_EQ(fs::path(name), path);
}

// --- The windows ----------------------------------------------------------------------------------------------

struct VideoWindows : testing::Test {
    VideoPanelModel model = make_video_panel_model(3, 1.0f);
    VideoPanelState state;
    const VideoWindowsLayout layout = video_windows_layout({400, 300, 800, 500}, 1.0f, {}, {0, 0, 1920, 1080});

    // The state only points to the fixture's model, and the pointer has to be set before the
    // windows open and paint from it.
    void SetUp() override {
        STOP_RECORDING = false;
        state.model = &model;
        open_video_windows(state, layout);
    }
    // Runs after each window test, so each one also checks that closing clears the global state
    // pointer and leaves no panel window behind.
    void TearDown() override {
        close_video_windows(state);
        EXPECT_EQ(VIDEO_PANEL_STATE, nullptr);
        EXPECT_EQ(FindWindowW(VIDEO_PANEL_CLASS, nullptr), nullptr);
        STOP_RECORDING = false;
    }
    // SendMessageW to a window of the same thread calls its procedure directly, so the effect is
    // visible on return. The coordinates are relative to the client area, as the button rectangles
    // are.
    void release_at(int x, int y) { SendMessageW(state.panel_hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
};

TEST_F(VideoWindows, PlacedAndStyledAsLaidOut) {
    ASSERT_NE(state.frame_hwnd, nullptr);
    ASSERT_NE(state.panel_hwnd, nullptr);
    RECT frame{}, panel{};
    GetWindowRect(state.frame_hwnd, &frame);
    GetWindowRect(state.panel_hwnd, &panel);
    EXPECT_EQ((ScreenRect{frame.left, frame.top, frame.right, frame.bottom}), layout.frame);
    EXPECT_EQ((ScreenRect{panel.left, panel.top, panel.right, panel.bottom}), layout.panel);
    const auto frame_style = GetWindowLongPtrW(state.frame_hwnd, GWL_EXSTYLE);
    EXPECT_TRUE(frame_style & WS_EX_LAYERED);
    EXPECT_TRUE(frame_style & WS_EX_TRANSPARENT);
    EXPECT_TRUE(GetWindowLongPtrW(state.panel_hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
    // WM_NCHITTEST takes screen coordinates; (500, 300) lies on the top edge of the area 400, 300,
    // 800, 500 given to the layout.
    EXPECT_EQ(SendMessageW(state.frame_hwnd, WM_NCHITTEST, 0, MAKELPARAM(500, 300)), HTTRANSPARENT);
    EXPECT_EQ(SendMessageW(state.panel_hwnd, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
}

TEST_F(VideoWindows, TheButtonsAsPainted) {
    UpdateWindow(state.panel_hwnd);  // lays the buttons out
    ASSERT_NE(model.discard_rect, ScreenRect{});
    const ScreenRect& discard = model.discard_rect;
    release_at(discard.left + 2, discard.top + 2);
    EXPECT_TRUE(STOP_RECORDING.load());
    EXPECT_TRUE(model.discard);

    // Both results of the first click are undone, otherwise the second click could not be shown to
    // do nothing.
    STOP_RECORDING = false;
    model.discard = false;
    model.phase = VideoPhase::Saving;
    // UpdateWindow paints only when something is invalid, and no message loop runs here, so the
    // repaint request must come first and the forced paint before the click.
    repaint_video_windows(state);
    UpdateWindow(state.panel_hwnd);
    release_at(discard.left + 2, discard.top + 2);
    EXPECT_FALSE(STOP_RECORDING.load()) << "a button that is not drawn does nothing";
    EXPECT_FALSE(model.discard);
}

TEST_F(VideoWindows, PanelShowsTheRedStopButton) {
    model.phase = VideoPhase::Recording;
    repaint_video_windows(state);
    UpdateWindow(state.panel_hwnd);
    UpdateWindow(state.frame_hwnd);
    // Straight from the panel's own DC: the screen may leave windows excluded from capture out.
    RECT client{};
    GetClientRect(state.panel_hwnd, &client);
    const HDC dc = GetDC(state.panel_hwnd);
    const ScreenRect& stop = model.stop_rect;
    // Four pixels inside the left edge at half height samples the button's fill; the second
    // sample, two pixels below the panel's top, samples the background.
    const COLORREF middle_left = GetPixel(dc, stop.left + 4, (stop.top + stop.bottom) / 2);
    const COLORREF background = GetPixel(dc, client.right / 2, 2);
    ReleaseDC(state.panel_hwnd, dc);
    EXPECT_EQ(middle_left, RGB(229, 57, 53));
    EXPECT_EQ(background, RGB(255, 255, 255));
}

// --- A whole recording -----------------------------------------------------------------------------------------

Settings video_settings(const fs::path& folder, uint32_t countdown) {
    Settings settings;
    settings.video_dir = folder;
    settings.video_countdown = countdown;
    return settings;
}

TEST(VideoCapture, RecorderFailureDeletesTheFileAndReports) {
    if (!running_on_wine()) GTEST_SKIP() << "the sink writer works here";
    LangScope english{1};
    TempFolder folder;
    (void)take_events();
    // Read as left, top, right, bottom, the area is 321 by 241, odd in both directions. The call
    // returns after the recording has ended, so its events can be taken at once.
    video_capture({200, 150, 521, 391}, video_settings(folder.path / "videos", 0));
    const std::vector<std::string> errors = error_texts(take_events());
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 is a prefix test; the size check after it demands that a reason
    // follows the general sentence.
    EXPECT_EQ(errors[0].rfind("The video could not be recorded.\n\n", 0), 0u) << errors[0];
    EXPECT_GT(errors[0].size(), std::string("The video could not be recorded.\n\n").size());
    EXPECT_TRUE(mp4_files(folder.path / "videos").empty());
    // Shows that the empty list above comes from a deleted file and not from a missing folder.
    EXPECT_TRUE(fs::is_directory(folder.path / "videos"));
    EXPECT_FALSE(is_recording());
    EXPECT_EQ(FindWindowW(VIDEO_PANEL_CLASS, nullptr), nullptr);
    EXPECT_EQ(FindWindowW(VIDEO_FRAME_CLASS, nullptr), nullptr);
}

TEST(VideoCapture, StopDuringTheCountdownLeavesNothing) {
    TempFolder folder;
    (void)take_events();
    // A lambda passed as a timer callback cannot capture, so the flag has to be static, and it is
    // reset for repeated runs.
    static std::atomic<bool> panel_seen;
    panel_seen = false;
    // Timers of this thread fire inside the recording's waits, as the tray's commands would.
    const UINT_PTR look = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        panel_seen = FindWindowW(VIDEO_PANEL_CLASS, nullptr) != nullptr && is_recording();
    });
    const UINT_PTR stop = SetTimer(nullptr, 0, 600, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        request_stop_recording();
    });
    ASSERT_TRUE(look && stop);
    const ULONGLONG started = GetTickCount64();
    video_capture({200, 150, 521, 391}, video_settings(folder.path / "videos", 3));
    // The stop comes at about 600 ms, so ending below 2000 ms shows that the countdown of 3 was
    // cut short.
    EXPECT_LT(GetTickCount64() - started, 2000u) << "the stop did not end the countdown";
    EXPECT_TRUE(panel_seen.load());
    EXPECT_TRUE(take_events().empty());
    EXPECT_FALSE(fs::exists(folder.path / "videos")) << "no folder is made before the recorder starts";
    EXPECT_FALSE(is_recording());
    // The stop request must not outlive the recording it ended.
    EXPECT_FALSE(STOP_RECORDING.load());
}

}  // namespace
