// Start-up as Windows sees it: the first start's settings file, the single-instance rule and the main window.
#include <gtest/gtest.h>

#include <string_view>

#include "harness.h"

namespace {

using namespace e2e;

// The default settings file with "welcomed" set, byte for byte.
constexpr std::string_view FIRST_START_SETTINGS = R"({
  "lang": null,
  "hotkey_capture": {
    "vk": 44,
    "ctrl": false,
    "shift": false,
    "alt": false,
    "win": false
  },
  "hotkey_scroll": {
    "vk": 44,
    "ctrl": false,
    "shift": true,
    "alt": false,
    "win": false
  },
  "hotkey_video": {
    "vk": 44,
    "ctrl": false,
    "shift": false,
    "alt": true,
    "win": false
  },
  "video_countdown": 3,
  "video_dir": null,
  "copy_after_capture": true,
  "open_editor_after_capture": true,
  "autosave": false,
  "autosave_dir": null,
  "autosave_format": "Png",
  "history_max": 60,
  "window_snap": true,
  "welcomed": true,
  "take_print_key": true,
  "color": 0,
  "hl_color": 0,
  "width": 6.0,
  "hl_width": 24.0,
  "text_size": 28.0,
  "text_boxed": true,
  "rounded": false,
  "cover_color": 0,
  "blur": 10.0,
  "hide_recent": false,
  "last_dir": null
})";
// The all-defaults file is 844 bytes; "true" is one byte shorter than "false".
static_assert(FIRST_START_SETTINGS.size() == 843);

bool wait_for_file(const std::filesystem::path& path, DWORD timeout_ms) {
    ULONGLONG deadline = GetTickCount64() + timeout_ms;
    std::error_code ignored;
    while (!std::filesystem::exists(path, ignored)) {
        if (GetTickCount64() >= deadline) return false;
        Sleep(20);
    }
    return true;
}

// The mutex exists from the first instance's third start-up step on, long before its window.
bool wait_for_single_instance(const Process& first, DWORD timeout_ms) {
    ULONGLONG deadline = GetTickCount64() + timeout_ms;
    for (;;) {
        OwnedHandle mutex{OpenMutexW(SYNCHRONIZE, FALSE, L"Lumiwren.SingleInstance")};
        if (mutex) return true;
        if (!first.is_running() || GetTickCount64() >= deadline) return false;
        Sleep(20);
    }
}

class Startup : public testing::Test {
protected:
    TempDirs dirs;  // declared first, so it outlives the processes of the test
};

TEST_F(Startup, FirstStartSavesDefaultSettingsWithWelcomed) {
    Launched first = launch({}, dirs);
    ASSERT_TRUE(first.ok()) << first.error;
    // Saving renames settings.tmp into place, so once the file exists it is complete.
    auto settings = dirs.appdata / L"Lumiwren" / L"settings.json";
    ASSERT_TRUE(wait_for_file(settings, START_TIMEOUT_MS)) << "no " << settings.string();
    EXPECT_EQ(read_file(settings).value_or("<unreadable>"), FIRST_START_SETTINGS);
}

TEST_F(Startup, SecondInstanceWithBackgroundEndsAtOnce) {
    Launched first = launch({}, dirs);
    ASSERT_TRUE(first.ok()) << first.error;
    ASSERT_TRUE(wait_for_single_instance(*first.process, START_TIMEOUT_MS));

    Launched second = launch({L"--background"}, dirs);
    ASSERT_TRUE(second.ok()) << second.error;
    std::optional<DWORD> code = wait_exit(*second.process, 1000);
    ASSERT_TRUE(code.has_value()) << "the second instance still runs after 1 s";
    EXPECT_EQ(*code, 0u);
    EXPECT_TRUE(first.process->is_running());
}

TEST_F(Startup, SecondInstanceHandsShowEditorToTheRunningOne) {
    Launched first = launch({L"--background"}, dirs);
    ASSERT_TRUE(first.ok()) << first.error;
    ASSERT_TRUE(wait_for_single_instance(*first.process, START_TIMEOUT_MS));
    HWND window = find_window(MAIN_CLASS, L"Lumiwren", START_TIMEOUT_MS);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(find_window(L"Lumiwren.Tray", L"", START_TIMEOUT_MS), nullptr);
    ASSERT_FALSE(IsWindowVisible(window)) << "a --background start shows its window";

    // File arguments of a second start are dropped; only its command reaches the running instance.
    Launched second = launch({L"picture.png"}, dirs);
    ASSERT_TRUE(second.ok()) << second.error;
    std::optional<DWORD> code = wait_exit(*second.process, 3000);
    ASSERT_TRUE(code.has_value()) << "the second instance still runs after 3 s";
    EXPECT_EQ(*code, 0u);
    bool shown = false;
    for (int i = 0; i < 250 && !shown; ++i) {
        shown = IsWindowVisible(window) != FALSE;
        if (!shown) Sleep(20);
    }
    EXPECT_TRUE(shown) << "the running instance did not show its window";
    EXPECT_TRUE(first.process->is_running());
}

TEST_F(Startup, MainWindowIsCentredOnPrimaryMonitor) {
    ASSERT_EQ(GetDpiForSystem(), 96u) << "the sizes below are those at 100 % scale";
    Launched first = launch({}, dirs);
    ASSERT_TRUE(first.ok()) << first.error;
    HWND window = find_window(MAIN_CLASS, L"Lumiwren", START_TIMEOUT_MS);
    ASSERT_NE(window, nullptr) << "no window of class Lumiwren.Main titled Lumiwren";
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    EXPECT_EQ(owner, first.process->id());

    SIZE size = client_size(window);
    EXPECT_EQ(size.cx, 1180);
    EXPECT_EQ(size.cy, 760);

    RECT outer{};
    GetWindowRect(window, &outer);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    // Wine's frame may differ by a pixel or two from what the program computed its position with.
    constexpr LONG TOLERANCE_PX = 4;
    EXPECT_NEAR(outer.left + outer.right, monitor.rcMonitor.left + monitor.rcMonitor.right, 2 * TOLERANCE_PX);
    EXPECT_NEAR(outer.top + outer.bottom, monitor.rcMonitor.top + monitor.rcMonitor.bottom, 2 * TOLERANCE_PX);

    // Give the first frame time to reach the screen before the grab that a person looks at.
    ULONGLONG deadline = GetTickCount64() + 5000;
    while (!IsWindowVisible(window) && GetTickCount64() < deadline) Sleep(20);
    Sleep(500);
    Shot shot = screenshot_png("startup_main_window");
    EXPECT_TRUE(shot.ok()) << shot.error;
}

}  // namespace
