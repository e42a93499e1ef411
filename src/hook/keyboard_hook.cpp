#include "hook/keyboard_hook.h"

#include <exception>
#include <string>
#include <thread>

#include "capture/capture_state.h"
#include "events/events.h"
#include "hook/hook_mode.h"
#include "hook/hook_model.h"
#include "hook/hotkeys.h"
#include "base/ui_lang.h"
#include "tray/tray_command.h"
#include "tray/tray_window.h"
#include "winsys/thread_name.h"

namespace {

// Touched only by the keyboard thread: the hook procedure runs inside that thread's message loop.
HookKeys HOOK_KEYS;

constexpr UINT REHOOK_INTERVAL_MS = 20000;

bool is_key_held(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

HWND tray_window() {
    HWND tray = TRAY_HWND.load();
    return tray && IsWindow(tray) ? tray : nullptr;
}

HHOOK install_hook(HINSTANCE module) { return SetWindowsHookExW(WH_KEYBOARD_LL, keyboard_hook_proc, module, 0); }

void report_hook_failure() {
    send_event(
        event::Error{std::string(tr("Die Tastenkürzel konnten nicht eingerichtet werden. Screenshots sind "
                                    "weiterhin über das Tray-Symbol möglich.",
                                    "The keyboard shortcuts could not be set up. Screenshots are still "
                                    "available from the tray icon."))});
}

void hook_thread() {
    name_this_thread(L"Lumiwren-Tastatur");
    HINSTANCE module = GetModuleHandleW(nullptr);
    HHOOK hook = install_hook(module);
    if (!hook) {
        report_hook_failure();
        return;
    }
    SetTimer(nullptr, 0, REHOOK_INTERVAL_MS, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr) {
            // The fresh hook goes in first, so no key passes unhooked in between.
            if (HHOOK fresh = install_hook(module)) {
                UnhookWindowsHookEx(hook);
                hook = fresh;
            }
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace

Hotkey current_key_state(uint32_t vk) {
    return {.vk = vk,
            .ctrl = is_key_held(VK_CONTROL),
            .shift = is_key_held(VK_SHIFT),
            .alt = is_key_held(VK_MENU),
            .win = is_key_held(VK_LWIN) || is_key_held(VK_RWIN)};
}

void send_dummy_key() {
    INPUT inputs[2] = {};
    for (INPUT& input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = static_cast<WORD>(DUMMY_VK);
    }
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
}

// Runs for every key event of the desktop: it reads atomics and key states, posts at most one message or queues
// one event, and returns. Anything slower and Windows removes the hook without a word.
LRESULT CALLBACK keyboard_hook_proc(int code, WPARAM wparam, LPARAM lparam) {
    if (code != HC_ACTION) return CallNextHookEx(nullptr, code, wparam, lparam);
    const auto* info = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam);
    const KeyEvent key{.chord = current_key_state(info->vkCode),
                       .down = wparam == WM_KEYDOWN || wparam == WM_SYSKEYDOWN};
    HWND tray = tray_window();
    const bool review = HOTKEY_LATCH_REVIEW.exchange(false);
    // A low-level hook runs before the system records its event, so the key state is the one before it: a held
    // key's auto-repeat finds it down, the first press after a key-up the hook never saw finds it up.
    const HookInputs inputs{
        .mode = HOOK_MODE.load(),
        .hotkeys = copy_hotkeys(),
        .has_tray_window = tray != nullptr,
        .review_latch = review,
        .latch_key_down = review && HOOK_KEYS.latch_vk != 0 && is_key_held(static_cast<int>(HOOK_KEYS.latch_vk))};
    const HookDecision decision = decide_hook_key(inputs, key, HOOK_KEYS);
    HOTKEY_LATCH.exchange(HOOK_KEYS.latch);

    if (decision.send_dummy_key) send_dummy_key();
    if (decision.command) PostMessageW(tray, WM_TRAY_COMMAND, static_cast<WPARAM>(*decision.command), 0);
    if (decision.overlay_key)
        PostMessageW(CAPTURE_UI_HWND.load(), WM_OVERLAY_KEY, decision.overlay_key->vk, decision.overlay_key->bits);
    if (decision.recorded) {
        set_hook_mode(HookMode::Idle);
        send_event(event::HotkeyRecorded{decision.recorded->hotkey});
    }
    return decision.swallow ? 1 : CallNextHookEx(nullptr, code, wparam, lparam);
}

void spawn_keyboard_thread() {
    try {
        std::thread([] {
            try {
                hook_thread();
            } catch (...) {
                // The thread and its hook are gone; the registered hotkeys keep working.
                report_hook_failure();
            }
        }).detach();
    } catch (const std::exception&) {
        // No thread: only the registered hotkeys remain.
    }
}
