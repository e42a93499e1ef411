#include "hook/keyboard_hook.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "capture/capture_state.h"
#include "events/events.h"
#include "hook/hook_mode.h"
#include "hook/hotkeys.h"
#include "tray/tray_command.h"
#include "tray/tray_window.h"

namespace {

// The real hook on its own thread, fed by SendInput as the system would; a message-only window stands in for the
// tray window and the capture window.
struct Received {
    std::vector<WPARAM> commands;
    // The virtual-key code and the modifier bits of each forwarded key-down, in order of arrival.
    std::vector<std::pair<WPARAM, LPARAM>> overlay_keys;
};
// Global because a window procedure gets no test object. It needs no lock: the receiver window
// belongs to the test's thread, so its procedure runs there.
Received RECEIVED;

LRESULT CALLBACK receiver_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_TRAY_COMMAND) RECEIVED.commands.push_back(wparam);
    if (message == WM_OVERLAY_KEY) RECEIVED.overlay_keys.emplace_back(wparam, lparam);
    // Creation messages come through here as well, and CreateWindowExW fails unless WM_NCCREATE is
    // answered with TRUE, which DefWindowProcW does.
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Waits the full time even if messages come early, so a test that expects no command also gives a
// wrong one time to arrive. The queue is emptied at least once, even for 0 ms.
void pump_for(DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(5);
    } while (GetTickCount64() < end);
}

void send_key(WORD vk, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof(INPUT));
}
void press(WORD vk) {
    send_key(vk, true);
    send_key(vk, false);
}

class KeyboardHook : public testing::Test {
protected:
    // The window handles and hotkeys are in place before the thread starts, so the hook has its
    // targets from the first key on.
    static void SetUpTestSuite() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = receiver_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"LumiwrenTest.Receiver";
        RegisterClassW(&wc);
        // HWND_MESSAGE makes it a message-only window: it is never shown and gets no broadcasts,
        // but posted messages reach it.
        receiver_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    wc.hInstance, nullptr);
        TRAY_HWND = receiver_;
        CAPTURE_UI_HWND = receiver_;
        set_hotkeys(Hotkey{.vk = VK_SNAPSHOT}, Hotkey{.vk = VK_SNAPSHOT, .shift = true},
                    Hotkey{.vk = VK_SNAPSHOT, .alt = true});
        spawn_keyboard_thread();
        pump_for(500);  // the thread installs its hook
    }
    void SetUp() override {
        RECEIVED = {};
        // A test that stopped early may have left another mode behind.
        set_hook_mode(HookMode::Idle);
    }
    static inline HWND receiver_ = nullptr;
};

// 1 is the command of plain Print Screen and 2 that of Shift+Print Screen. Each press sends a
// key-down and a key-up, so exactly two entries show that the key-up adds no command.
TEST_F(KeyboardHook, EachPressPostsOneCommand) {
    press(VK_SNAPSHOT);
    pump_for(300);
    send_key(VK_SHIFT, true);
    press(VK_SNAPSHOT);
    send_key(VK_SHIFT, false);
    pump_for(300);
    EXPECT_EQ(RECEIVED.commands, (std::vector<WPARAM>{1, 2}));
}

// A run opens between the press and the release, as with a real overlay.
TEST_F(KeyboardHook, TwoPressesInARowEachStartARun) {
    for (int run = 0; run < 2; ++run) {
        send_key(VK_SNAPSHOT, true);
        // The hook works on another thread, so it needs time to handle the key-down in idle mode
        // before the mode changes; the wait after the key-up does the same for the release.
        pump_for(200);
        set_hook_mode(HookMode::Overlay);
        send_key(VK_SNAPSHOT, false);
        pump_for(200);
        set_hook_mode(HookMode::Idle);
    }
    EXPECT_EQ(RECEIVED.commands, (std::vector<WPARAM>{1, 1}));
    EXPECT_TRUE(RECEIVED.overlay_keys.empty()) << "key-ups are never forwarded";
}

// When Print Screen goes up, Ctrl is no longer held, so the key-up looks like the plain screenshot
// hotkey.
TEST_F(KeyboardHook, CtrlPrintScreenWithCtrlReleasedFirstStartsNothing) {
    send_key(VK_CONTROL, true);
    send_key(VK_SNAPSHOT, true);
    send_key(VK_CONTROL, false);
    send_key(VK_SNAPSHOT, false);
    pump_for(400);
    EXPECT_TRUE(RECEIVED.commands.empty());
}

TEST_F(KeyboardHook, OverlayGetsKeyDownsWithModifierBits) {
    set_hook_mode(HookMode::Overlay);
    send_key(VK_SHIFT, true);
    press('A');
    send_key(VK_SHIFT, false);
    press(VK_ESCAPE);
    pump_for(300);
    set_hook_mode(HookMode::Idle);
    // Shift itself is not forwarded; it only shows as the bit on A, and Escape comes after its
    // release with no bits.
    EXPECT_EQ(RECEIVED.overlay_keys,
              (std::vector<std::pair<WPARAM, LPARAM>>{{'A', OVERLAY_KEY_SHIFT}, {VK_ESCAPE, 0}}));
    EXPECT_TRUE(RECEIVED.commands.empty());
}

TEST_F(KeyboardHook, RecordsTheNextChord) {
    (void)take_events();
    // Events left over from earlier tests were taken out just before, so those read below come
    // from this recording.
    set_hook_mode(HookMode::RecordHotkey);
    send_key(VK_CONTROL, true);
    press('K');
    send_key(VK_CONTROL, false);
    pump_for(300);
    // The test never sets the mode back, so this shows that the hook returns to idle by itself
    // once a chord is recorded.
    EXPECT_EQ(HOOK_MODE, 0);
    std::vector<std::optional<Hotkey>> recorded;
    for (const Event& e : take_events())
        if (const auto* r = std::get_if<event::HotkeyRecorded>(&e)) recorded.push_back(r->hotkey);
    EXPECT_EQ(recorded, (std::vector<std::optional<Hotkey>>{Hotkey{.vk = 'K', .ctrl = true}}));
}

}  // namespace
