// A screen video as a user starts one: Alt+Print Screen, a drag over the frozen screen, Enter; then the frame, the
// panel and the countdown, a stop by the same hotkey. Observed from outside: the windows that exist, the video
// folder (pointed into the test's own folder by settings.json) and the main window, which an error brings up.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "harness.h"
#include "settings/settings.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr DWORD WINDOW_TIMEOUT_MS = 5000;
const std::wstring PANEL_CLASS = L"Lumiwren.VideoPanel";
const std::wstring FRAME_CLASS = L"Lumiwren.VideoFrame";

std::vector<fs::path> mp4_files(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; it != end; it.increment(error))
        if (it->path().extension() == ".mp4") found.push_back(it->path());
    return found;
}

class VideoRun : public testing::Test {
protected:
    // settings.json before the start: English, no first-start steps, the given countdown, videos into our folder.
    void start(uint32_t countdown) {
        Settings settings;
        settings.lang = Lang::En;
        settings.welcomed = true;
        settings.video_countdown = countdown;
        settings.video_dir = videos();
        save_settings_file(dirs.appdata / L"Lumiwren", settings);
        ASSERT_TRUE(fs::exists(dirs.appdata / L"Lumiwren" / L"settings.json"));

        launched = launch({L"--background"}, dirs);
        ASSERT_TRUE(launched.ok()) << launched.error;
        ASSERT_TRUE(wait_until(
            [&] {
                HWND tray = FindWindowW(TRAY_CLASS.c_str(), nullptr);
                DWORD owner = 0;
                if (tray) GetWindowThreadProcessId(tray, &owner);
                return tray && owner == launched.process->id();
            },
            START_TIMEOUT_MS))
            << "no tray window of the started process";
        ASSERT_TRUE(send_mouse({100, 100}));
        pump_for(500);  // the keyboard thread installs its hook on its own
    }

    // Alt+Print Screen, a drag, Enter: the overlay closes and the recording takes over.
    void select_and_start() {
        ASSERT_TRUE(send_key_chord(VK_SNAPSHOT, MOD_ALT));
        ASSERT_TRUE(wait_until([] { return visible_window(OVERLAY_CLASS) != nullptr; }, WINDOW_TIMEOUT_MS))
            << "Alt+Print Screen opened no overlay";
        pump_for(150);
        ASSERT_TRUE(drag(SELECTION_FROM, SELECTION_TO));
        ASSERT_TRUE(send_key_chord(VK_RETURN));
        ASSERT_TRUE(
            wait_until([] { return FindWindowW(OVERLAY_CLASS.c_str(), nullptr) == nullptr; }, WINDOW_TIMEOUT_MS))
            << "Enter did not close the overlay";
    }

    fs::path videos() const { return dirs.root / L"videos"; }

    static constexpr POINT SELECTION_FROM{500, 300};
    static constexpr POINT SELECTION_TO{901, 537};

    TempDirs dirs;  // declared first, so it outlives the process
    Launched launched;
};

TEST_F(VideoRun, RecorderFailureDeletesTheFileAndReports) {
    if (!on_wine()) GTEST_SKIP() << "the sink writer works here and would record";
    start(0);
    select_and_start();
    // The error event brings up the main window with the error dialog.
    ASSERT_TRUE(wait_until([] { return visible_window(MAIN_CLASS) != nullptr; }, WINDOW_TIMEOUT_MS))
        << "no error reached the main window";
    EXPECT_TRUE(wait_until([] { return FindWindowW(PANEL_CLASS.c_str(), nullptr) == nullptr; }, WINDOW_TIMEOUT_MS));
    EXPECT_EQ(FindWindowW(FRAME_CLASS.c_str(), nullptr), nullptr);
    EXPECT_TRUE(fs::is_directory(videos())) << "the folder is made before the recorder starts";
    EXPECT_TRUE(mp4_files(videos()).empty()) << "the unfinished file was not deleted";

    // The recording is over: the same hotkey starts a new run instead of stopping one.
    ASSERT_TRUE(send_key_chord(VK_SNAPSHOT, MOD_ALT));
    EXPECT_TRUE(wait_until([] { return visible_window(OVERLAY_CLASS) != nullptr; }, WINDOW_TIMEOUT_MS));
    ASSERT_TRUE(send_key_chord(VK_ESCAPE));
    EXPECT_TRUE(wait_until([] { return FindWindowW(OVERLAY_CLASS.c_str(), nullptr) == nullptr; }, WINDOW_TIMEOUT_MS));
}

TEST_F(VideoRun, StopDuringTheCountdownLeavesNoFile) {
    start(3);
    select_and_start();
    HWND panel = nullptr;
    ASSERT_TRUE(wait_until([&] { return (panel = visible_window(PANEL_CLASS)) != nullptr; }, WINDOW_TIMEOUT_MS))
        << "no video panel";
    ASSERT_NE(visible_window(FRAME_CLASS), nullptr) << "no frame around the area";
    // The panel sits centred under the recorded area (400 x 236 from the selection's corner), 12 pixels below.
    RECT panel_rect{};
    GetWindowRect(panel, &panel_rect);
    EXPECT_EQ(panel_rect.top, SELECTION_FROM.y + 236 + 12);
    EXPECT_EQ((panel_rect.left + panel_rect.right) / 2, SELECTION_FROM.x + 200);

    pump_for(300);  // its first paints
    const Shot shot = screenshot_png("video_panel_countdown");
    EXPECT_TRUE(shot.ok()) << shot.error;

    ASSERT_TRUE(send_key_chord(VK_SNAPSHOT, MOD_ALT));  // ToggleVideo while recording: stop
    EXPECT_TRUE(wait_until([] { return FindWindowW(PANEL_CLASS.c_str(), nullptr) == nullptr; }, 2000))
        << "the hotkey did not end the countdown";
    // The panel goes first and the frame right after it.
    EXPECT_TRUE(wait_until([] { return FindWindowW(FRAME_CLASS.c_str(), nullptr) == nullptr; }, 2000))
        << "the frame stays after the stop";
    pump_for(4000);  // longer than the countdown had left: nothing starts late
    EXPECT_FALSE(fs::exists(videos())) << "a stop during the countdown makes no folder and no file";
    EXPECT_EQ(visible_window(MAIN_CLASS), nullptr) << "a stop during the countdown reports nothing";
}

}  // namespace
