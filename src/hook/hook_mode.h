#pragma once
#include <atomic>
#include <cstdint>

// What the keyboard hook does with keys. Any other byte in HOOK_MODE acts as Idle.
enum class HookMode : uint8_t {
    Idle = 0,          // match the three hotkeys
    Overlay = 1,       // forward every key-down to CAPTURE_UI_HWND, swallow every key
    Scrolling = 2,     // forward and swallow Enter and Esc only
    RecordHotkey = 3,  // report the next key chord as Event::HotkeyRecorded, then back to Idle
};

// Read by the keyboard hook on every key event. Write it through set_hook_mode, never directly.
inline std::atomic<uint8_t> HOOK_MODE{0};

// A hotkey's key-down was handled and its key is still down: repeats are swallowed without a command. Only the
// keyboard thread writes it.
inline std::atomic<bool> HOTKEY_LATCH{false};

// The mode returned to Idle since the hook's last event: at its next event the hook clears the latch when the
// latched key is no longer down, so a press whose key-up it never saw cannot eat the next press, while a key
// still held keeps its repeats swallowed (they would start a new capture right after the last one ended).
inline std::atomic<bool> HOTKEY_LATCH_REVIEW{false};

// The review is asked for before the mode changes, so the first event in Idle already sees it.
inline void set_hook_mode(HookMode mode) {
    if (mode == HookMode::Idle) HOTKEY_LATCH_REVIEW.exchange(true);
    HOOK_MODE.exchange(static_cast<uint8_t>(mode));
}

// WM_APP + 10, posted to the capture window for each forwarded key-down. wParam: the virtual key; lParam: the
// OVERLAY_KEY_* bits of the modifiers held (the Windows keys are not reported).
inline constexpr unsigned WM_OVERLAY_KEY = 0x8000 + 10;
inline constexpr uint32_t OVERLAY_KEY_CTRL = 1;
inline constexpr uint32_t OVERLAY_KEY_SHIFT = 2;
inline constexpr uint32_t OVERLAY_KEY_ALT = 4;
