#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "settings/settings.h"
#include "tray/tray_command.h"

// The three shortcuts in the order screenshot, scrolling, video. A position's command and its registered hotkey
// id follow from that order.
using HotkeySet = std::array<Hotkey, 3>;

// Stores the shortcuts for the keyboard hook and the registered hotkeys; the registration follows within one tick
// of the tray thread's sync timer. Any thread.
void set_hotkeys(Hotkey screenshot, Hotkey scrolling, Hotkey video);

// None until the first set_hotkeys: then the hook matches nothing and nothing is registered.
std::optional<HotkeySet> copy_hotkeys();

// The first position, in the order screenshot, scrolling, video, whose hotkey equals chord in all five fields.
std::optional<size_t> position_of_hotkey(const HotkeySet& hotkeys, const Hotkey& chord);

// Screenshot, Scrolling, ToggleVideo.
TrayCommand command_of_position(size_t position);

// The registered hotkey id of a position: 1, 2, 3.
inline int hotkey_id_of_position(size_t position) { return static_cast<int>(position) + 1; }

// RegisterHotKey's modifier flags for a hotkey, always with MOD_NOREPEAT: the hook already ignores repeats and
// the registered path must not start a run per repeat either.
uint32_t registered_hotkey_modifiers(const Hotkey& hotkey);

// The last registration on the tray window: what was asked and whether each id succeeded.
struct HotkeyRegistration {
    HotkeySet hotkeys;
    std::array<bool, 3> registered{};
};

// True when the registration already stands for these hotkeys; a failed id makes it stale, so it is tried again.
bool is_registration_current(const std::optional<HotkeyRegistration>& last, const HotkeySet& hotkeys);
