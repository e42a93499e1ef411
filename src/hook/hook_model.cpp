/*
 * Turns one keyboard event into a HookDecision without calling the system; the caller carries the
 * decision out. decide_hook_key first brings the latch and the held keys up to date, then lets
 * forward, record or match answer according to the mode. What must outlive an event sits in
 * HookKeys, which the caller passes in again with the next one. Events have to arrive in the order
 * they happened, since a key-up is judged by the key-downs before it.
 */
#include "hook/hook_model.h"

#include <algorithm>

#include "hook/hook_mode.h"

namespace {

constexpr uint32_t VK_ENTER = 13;
constexpr uint32_t VK_ESC = 27;

uint32_t overlay_key_bits(const Hotkey& chord) {
    return (chord.ctrl ? OVERLAY_KEY_CTRL : 0) | (chord.shift ? OVERLAY_KEY_SHIFT : 0) |
           (chord.alt ? OVERLAY_KEY_ALT : 0);
}

HookDecision forward(const KeyEvent& key) {
    HookDecision decision{.swallow = true};
    if (key.down) decision.overlay_key = OverlayKey{key.chord.vk, overlay_key_bits(key.chord)};
    return decision;
}

HookDecision record(const KeyEvent& key, HookKeys& keys) {
    if (!key.down) return {.swallow = true};
    // The caller returns the mode to Idle after this key-down, so the key-up normally arrives in
    // match, which swallows it by this value.
    keys.swallow_key_up_vk = key.chord.vk;
    // A recording ends with this key's key-down, which is no hotkey press: nothing stays latched.
    keys.latch = false;
    const Hotkey& h = key.chord;
    const bool cancel = h.vk == VK_ESC && !h.ctrl && !h.shift && !h.alt;
    return {.swallow = true, .recorded = RecordedChord{cancel ? std::nullopt : std::optional<Hotkey>(h)}};
}

struct Before {
    bool latch = false;
    bool held = false;  // the hook saw a key-down of this key, in any mode, and no key-up since
};

HookDecision match(const HookInputs& inputs, const KeyEvent& key, const Before& before, HookKeys& keys) {
    const uint32_t vk = key.chord.vk;
    if (!key.down && keys.swallow_key_up_vk != 0 && vk == keys.swallow_key_up_vk) {
        keys.swallow_key_up_vk = 0;
        return {.swallow = true};
    }
    if (!inputs.hotkeys || !inputs.has_tray_window) return {};
    const auto position = position_of_hotkey(*inputs.hotkeys, key.chord);
    if (!position) return {};
    const TrayCommand command = command_of_position(*position);

    if (key.down) {
        HookDecision decision{.swallow = true, .send_dummy_key = key.chord.alt || key.chord.win};
        keys.latch = true;
        keys.latch_vk = vk;
        if (!before.latch) decision.command = command;  // else an auto-repeat
        return decision;
    }
    if (before.latch) return {.swallow = true};  // the release of a handled press
    if (before.held) return {};                  // the release of a press that passed on
    return {.swallow = true, .command = command};
}

}  // namespace

bool is_modifier_vk(uint32_t vk) {
    return vk == 16 || vk == 17 || vk == 18 || vk == 91 || vk == 92 || (vk >= 160 && vk <= 165);
}

HookDecision decide_hook_key(const HookInputs& inputs, const KeyEvent& key, HookKeys& keys) {
    // Runs before the return for modifiers: the caller has already consumed the review request, so
    // a Shift event that skipped this step would lose it.
    if (inputs.review_latch && !inputs.latch_key_down) keys.latch = false;
    const uint32_t vk = key.chord.vk;
    if (is_modifier_vk(vk) || vk == DUMMY_VK) return {};

    // The bitset throws for a position of 256 or more, so such a key stays untracked and counts as
    // not held.
    const bool tracked = vk < keys.held.size();
    // Copied before the updates below. With the state after them, a hotkey's normal release would
    // look like one whose press was missed, and match would post the command a second time.
    const Before before{.latch = keys.latch, .held = tracked && keys.held.test(vk)};
    if (tracked) keys.held.set(vk, key.down);
    if (!key.down && inputs.hotkeys &&
        std::ranges::any_of(*inputs.hotkeys, [vk](const Hotkey& h) { return h.vk == vk; }))
        keys.latch = false;

    switch (static_cast<HookMode>(inputs.mode)) {
        case HookMode::Overlay: return forward(key);
        case HookMode::Scrolling:
            if (vk == VK_ESC || vk == VK_ENTER) return forward(key);
            return {};
        case HookMode::RecordHotkey: return record(key, keys);
        case HookMode::Idle: break;
    }
    return match(inputs, key, before, keys);
}
