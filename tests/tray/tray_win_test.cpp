#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <variant>
#include <vector>

#include "events/events.h"
#include "hook/hotkeys.h"
#include "tray/registered_hotkeys.h"
#include "tray/tray.h"
#include "tray/tray_commands.h"
#include "tray/tray_icon.h"
#include "tray/tray_window.h"

namespace {

// What the tray thread did through the hooks; written there, read by the test thread.
struct Calls {
    std::vector<CaptureMode> runs;
    std::vector<DWORD> run_threads;
    int stops = 0;
    int video_lookups = 0;
};
std::mutex CALLS_LOCK;
Calls CALLS;
std::atomic<bool> RECORDING{false};

void record_run(CaptureMode mode) {
    std::lock_guard lock(CALLS_LOCK);
    CALLS.runs.push_back(mode);
    CALLS.run_threads.push_back(GetCurrentThreadId());
}
bool fake_is_recording() { return RECORDING.load(); }
void record_stop() {
    std::lock_guard lock(CALLS_LOCK);
    ++CALLS.stops;
}
// No video: a path would start Explorer.
std::optional<std::filesystem::path> record_video_lookup() {
    std::lock_guard lock(CALLS_LOCK);
    ++CALLS.video_lookups;
    return std::nullopt;
}

Calls calls() {
    std::lock_guard lock(CALLS_LOCK);
    return CALLS;
}

bool wait_until(const std::function<bool()>& done, DWORD timeout_ms = 3000) {
    const ULONGLONG end = GetTickCount64() + timeout_ms;
    while (!done()) {
        if (GetTickCount64() > end) return false;
        Sleep(10);
    }
    return true;
}

// The events that arrive within the time, or as soon as count of them have.
std::vector<Event> collect_events(size_t count, DWORD timeout_ms = 3000) {
    std::vector<Event> events;
    wait_until(
        [&] {
            for (Event& e : take_events()) events.push_back(std::move(e));
            return events.size() >= count;
        },
        timeout_ms);
    return events;
}

// A marker command queued after the messages under test: once its event is in, everything before it was handled.
std::vector<Event> events_up_to_marker(HWND tray) {
    post_tray_command(tray, TrayCommand::OpenSettings);
    std::vector<Event> events;
    wait_until([&] {
        for (Event& e : take_events()) events.push_back(std::move(e));
        return !events.empty() && std::holds_alternative<event::OpenSettings>(events.back());
    });
    EXPECT_FALSE(events.empty() || !std::holds_alternative<event::OpenSettings>(events.back())) << "marker lost";
    if (!events.empty()) events.pop_back();
    return events;
}

// Under version 4 the shell puts the event in the low word and the icon id in the high word of lParam.
void post_icon_event(HWND tray, UINT event) { PostMessageW(tray, WM_TRAY_ICON, 0, MAKELPARAM(event, 1)); }

void install_hooks() {
    CAPTURE_RUNNER = record_run;
    VIDEO_HOOKS.is_recording = fake_is_recording;
    VIDEO_HOOKS.stop_recording = record_stop;
    VIDEO_HOOKS.last_video_path = record_video_lookup;
}

HWND start_tray() {
    install_hooks();
    set_hotkeys(Hotkey{.vk = VK_SNAPSHOT}, Hotkey{.vk = VK_SNAPSHOT, .shift = true},
                Hotkey{.vk = VK_SNAPSHOT, .alt = true});
    spawn_tray_thread(false);
    wait_until([] { return TRAY_HWND.load() != nullptr; });
    return TRAY_HWND.load();
}

// The tray's popup menu while it is shown: the system's menu window class, owned by the tray thread.
HWND shown_tray_menu(HWND tray) {
    const DWORD tray_thread = GetWindowThreadProcessId(tray, nullptr);
    HWND found = nullptr;
    EnumThreadWindows(
        tray_thread,
        [](HWND window, LPARAM out) -> BOOL {
            wchar_t name[16] = {};
            GetClassNameW(window, name, 16);
            if (std::wstring_view(name) == L"#32768" && IsWindowVisible(window)) {
                *reinterpret_cast<HWND*>(out) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

void press_in_menu(HWND menu, WPARAM vk) {
    PostMessageW(menu, WM_KEYDOWN, vk, 0);
    PostMessageW(menu, WM_KEYUP, vk, 0xC0000000);
}

class TrayThread : public testing::Test {
protected:
    static void SetUpTestSuite() { tray_ = start_tray(); }
    // An icon left behind by a process that ended makes Wine's next top-level window take seconds to create.
    static void TearDownTestSuite() { remove_tray_icon(); }
    void SetUp() override {
        ASSERT_NE(tray_, nullptr);
        take_events();
        std::lock_guard lock(CALLS_LOCK);
        CALLS = {};
        RECORDING = false;
    }
    static inline HWND tray_ = nullptr;
};

// The registered path holds the combinations for the tray window: another window cannot take them.
TEST(RegisteredHotkeys, HoldTheirCombinationsForTheTrayWindow) {
    set_hotkeys(Hotkey{.vk = VK_F9, .ctrl = true, .alt = true}, Hotkey{.vk = VK_F10, .ctrl = true, .alt = true},
                Hotkey{.vk = VK_F11, .ctrl = true, .alt = true});
    HWND tray = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    HWND other = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    sync_registered_hotkeys(tray);
    EXPECT_FALSE(RegisterHotKey(other, 1, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, VK_F10));

    // A changed hotkey frees its old combination on the next sync.
    set_hotkeys(Hotkey{.vk = VK_F9, .ctrl = true, .alt = true}, Hotkey{.vk = VK_F12, .ctrl = true, .alt = true},
                Hotkey{.vk = VK_F11, .ctrl = true, .alt = true});
    sync_registered_hotkeys(tray);
    EXPECT_TRUE(RegisterHotKey(other, 1, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, VK_F10));
    EXPECT_FALSE(RegisterHotKey(other, 2, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, VK_F12));
    UnregisterHotKey(other, 1);
    DestroyWindow(other);
    DestroyWindow(tray);
}

}  // namespace

TEST_F(TrayThread, PublishesAHiddenWindowOfItsOwnThread) {
    EXPECT_TRUE(IsWindow(tray_));
    EXPECT_EQ(FindWindowW(L"Lumiwren.Tray", nullptr), tray_) << "a second instance finds it by class";
    EXPECT_NE(GetWindowThreadProcessId(tray_, nullptr), GetCurrentThreadId());
    EXPECT_FALSE(IsWindowVisible(tray_));
    wchar_t title[32] = {};
    GetWindowTextW(tray_, title, 32);
    EXPECT_STREQ(title, L"Lumiwren");
}

TEST_F(TrayThread, EditorAndSettingsCommandsBecomeEvents) {
    post_tray_command(tray_, TrayCommand::ShowEditor);
    post_tray_command(tray_, TrayCommand::OpenSettings);
    const std::vector<Event> events = collect_events(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<event::ShowEditor>(events[0]));
    EXPECT_TRUE(std::holds_alternative<event::OpenSettings>(events[1]));
}

TEST_F(TrayThread, StrayBytesAndHotkeyIdsDoNothing) {
    for (WPARAM stray : {0, 8, 255}) PostMessageW(tray_, WM_TRAY_COMMAND, stray, 0);
    for (WPARAM id : {0, 4}) PostMessageW(tray_, WM_HOTKEY, id, 0);
    EXPECT_TRUE(events_up_to_marker(tray_).empty());
    EXPECT_TRUE(calls().runs.empty());
}

TEST_F(TrayThread, CaptureCommandsAndHotkeysRunOnTheTrayThread) {
    for (TrayCommand command : {TrayCommand::Screenshot, TrayCommand::Scrolling, TrayCommand::ToggleVideo})
        post_tray_command(tray_, command);
    for (WPARAM id : {1, 2, 3}) PostMessageW(tray_, WM_HOTKEY, id, 0);
    (void)events_up_to_marker(tray_);
    const Calls done = calls();
    using enum CaptureMode;
    EXPECT_EQ(done.runs, (std::vector{Screenshot, Scrolling, Video, Screenshot, Scrolling, Video}));
    for (DWORD thread : done.run_threads) EXPECT_EQ(thread, GetWindowThreadProcessId(tray_, nullptr));
}

TEST_F(TrayThread, VideoCommandDuringARecordingStopsIt) {
    RECORDING = true;
    post_tray_command(tray_, TrayCommand::ToggleVideo);
    PostMessageW(tray_, WM_HOTKEY, 3, 0);
    (void)events_up_to_marker(tray_);
    EXPECT_EQ(calls().stops, 2);
    EXPECT_TRUE(calls().runs.empty());
}

TEST_F(TrayThread, LeftClickShowsTheEditorAndBalloonClickLooksForTheVideo) {
    post_icon_event(tray_, WM_LBUTTONUP);
    post_icon_event(tray_, NIN_SELECT);
    post_icon_event(tray_, NIN_BALLOONUSERCLICK);
    const std::vector<Event> events = events_up_to_marker(tray_);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<event::ShowEditor>(events[0]));
    EXPECT_TRUE(std::holds_alternative<event::ShowEditor>(events[1]));
    EXPECT_EQ(calls().video_lookups, 1);
}

// Version 4 reports one right-click as WM_RBUTTONUP and then WM_CONTEXTMENU.
TEST_F(TrayThread, RightClickOpensTheMenuOnce) {
    post_icon_event(tray_, WM_RBUTTONDOWN);
    post_icon_event(tray_, WM_RBUTTONUP);
    post_icon_event(tray_, WM_CONTEXTMENU);
    HWND menu = nullptr;
    ASSERT_TRUE(wait_until([&] { return (menu = shown_tray_menu(tray_)) != nullptr; })) << "no menu";
    Sleep(300);  // the second event has been dispatched by now, inside the menu's loop or after it
    press_in_menu(menu, VK_ESCAPE);
    ASSERT_TRUE(wait_until([&] { return shown_tray_menu(tray_) == nullptr; })) << "menu did not close";
    EXPECT_FALSE(wait_until([&] { return shown_tray_menu(tray_) != nullptr; }, 700)) << "a second menu opened";
    EXPECT_TRUE(events_up_to_marker(tray_).empty()) << "a dismissed menu does nothing";
}

// Up from no selection reaches the last item (Quit), once more "Settings …", which posts its command.
TEST_F(TrayThread, MenuItemPostsItsCommand) {
    post_icon_event(tray_, WM_CONTEXTMENU);
    HWND menu = nullptr;
    ASSERT_TRUE(wait_until([&] { return (menu = shown_tray_menu(tray_)) != nullptr; })) << "no menu";
    press_in_menu(menu, VK_UP);
    press_in_menu(menu, VK_UP);
    press_in_menu(menu, VK_RETURN);
    const std::vector<Event> events = collect_events(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<event::OpenSettings>(events[0]));
}

// Each case runs in a child process of its own: Quit ends the process, and the tray thread is once per process.
TEST(TrayQuitDeathTest, QuitAndCloseFromOutsideEndTheProcessAfterThreeSeconds) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const struct {
        const char* name;
        UINT message;
        WPARAM wparam;
    } cases[] = {
        {"menu's Quit", WM_TRAY_COMMAND, static_cast<WPARAM>(TrayCommand::Quit)},
        {"WM_CLOSE from outside", WM_CLOSE, 0},
    };
    for (const auto& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EXIT(
            {
                HWND tray = start_tray();
                if (!tray) std::_Exit(2);
                take_events();
                PostMessageW(tray, c.message, c.wparam, 0);
                // At once: the GUI's quit must not wait for the shell to drop the icon.
                const std::vector<Event> events = collect_events(1, 1000);
                const bool quit = events.size() == 1 && std::holds_alternative<event::Quit>(events[0]);
                std::fprintf(stderr, "quit event: %s, window alive: %s\n", quit ? "yes" : "no",
                             IsWindow(tray) && TRAY_HWND.load() == tray ? "yes" : "no");
                std::fflush(stderr);
                Sleep(10000);
                std::_Exit(3);  // the watchdog did not fire
            },
            testing::ExitedWithCode(0), "quit event: yes, window alive: yes")
            << c.name;
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << c.name;
    }
}

TEST(TrayWindowDeathTest, DestroyedWindowIsNoLongerPublished) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            HWND tray = start_tray();
            if (!tray) std::_Exit(2);
            // Nothing in the program destroys the tray window; a capture run stands in for whatever might.
            CAPTURE_RUNNER = [](CaptureMode) { DestroyWindow(TRAY_HWND.load()); };
            post_tray_command(tray, TrayCommand::Screenshot);
            const bool cleared = wait_until([] { return TRAY_HWND.load() == nullptr; });
            std::fprintf(stderr, "cleared: %s\n", cleared ? "yes" : "no");
            std::fflush(stderr);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "cleared: yes");
}
