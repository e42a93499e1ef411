#pragma once
#include <bitset>
#include <cstdint>
#include <optional>

#include "hook/hotkeys.h"
#include "settings/settings.h"
#include "tray/tray_command.h"

// The keyboard hook's decisions, without Win32: the hook procedure reads the event, asks decide_hook_key and
// carries out the answer.

// The unassigned virtual key that send_dummy_key injects. A Windows key or Alt released right after a swallowed
// key opens the Start menu or the menu bar; a key in between makes the release a chord and keeps them closed.
inline constexpr uint32_t DUMMY_VK = 0xE8;

// Shift, Ctrl, Alt, both Windows keys and their left and right forms: never matched, forwarded or recorded by
// themselves, they only count as the state of another key.
bool is_modifier_vk(uint32_t vk);

// One event of the low-level keyboard hook.
struct KeyEvent {
    Hotkey chord;       // the event's virtual key with the modifiers held at that moment
    bool down = false;  // WM_KEYDOWN or WM_SYSKEYDOWN; auto-repeats arrive as further key-downs
};

// What the keyboard thread remembers between events; only that thread touches it.
struct HookKeys {
    bool latch = false;              // mirrors HOTKEY_LATCH: a hotkey's key-down was handled and its key is still down
    uint32_t latch_vk = 0;           // the key of that key-down
    uint32_t swallow_key_up_vk = 0;  // after a recorded chord its key-up is swallowed too; 0: none
    std::bitset<256> held;           // keys whose key-down the hook saw, in any mode, and whose key-up it has not seen
};

// A key-down forwarded to the capture window as WM_OVERLAY_KEY.
struct OverlayKey {
    uint32_t vk = 0;
    uint32_t bits = 0;  // OVERLAY_KEY_CTRL, _SHIFT, _ALT
    friend bool operator==(const OverlayKey&, const OverlayKey&) = default;
};

// The chord of a hotkey recording; none: cancelled with plain Esc.
struct RecordedChord {
    std::optional<Hotkey> hotkey;
    friend bool operator==(const RecordedChord&, const RecordedChord&) = default;
};

// What the hook does, in this order: inject the dummy key, post the command to the tray window, forward the key,
// report the recording (after setting HOOK_MODE back to Idle); then swallow the event or pass it on.
struct HookDecision {
    bool swallow = false;
    bool send_dummy_key = false;
    std::optional<TrayCommand> command;
    std::optional<OverlayKey> overlay_key;
    std::optional<RecordedChord> recorded;
    friend bool operator==(const HookDecision&, const HookDecision&) = default;
};

// What the hook reads of the rest of the program for one event.
struct HookInputs {
    uint8_t mode = 0;                  // HOOK_MODE
    std::optional<HotkeySet> hotkeys;  // HOTKEYS
    bool has_tray_window = false;      // no hotkey is swallowed when nothing would receive its command
    bool review_latch = false;         // HOTKEY_LATCH_REVIEW was set: the mode returned to Idle since the last event
    bool latch_key_down = false;       // for the review: the system holds keys.latch_vk down, this event not counted
};

// Decides one key event and updates keys.
// Idle: a matched hotkey posts its command once per press. A key-up posts only when the hook saw no key-down of
// that key at all (the key-down went elsewhere); a chord whose key-down passed on unmatched (Ctrl+Print Screen
// with Ctrl released first) starts nothing. The key-up of any hotkey's key clears the latch in every mode; a
// review (the return to Idle) clears it when its key is no longer down.
HookDecision decide_hook_key(const HookInputs& inputs, const KeyEvent& key, HookKeys& keys);
