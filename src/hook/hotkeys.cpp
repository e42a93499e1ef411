/*
 * Keeps the three shortcuts in one store behind a mutex and translates shortcuts into tray
 * commands and RegisterHotKey flags. set_hotkeys replaces the whole set and copy_hotkeys returns a
 * copy, so a reader gets three values that belong together. The other functions work on what they
 * are passed and take no lock.
 */
#include "hook/hotkeys.h"

#include <algorithm>
#include <cassert>
#include <mutex>

namespace {

// Read by the hook on every key event, so the lock is held only for a copy of three values.
struct Hotkeys {
    std::mutex lock;
    std::optional<HotkeySet> value;
};

// Never destroyed: the keyboard thread is never stopped and may read it while static destructors run.
Hotkeys& hotkeys_store() {
    static Hotkeys* const HOTKEYS = new Hotkeys;
    return *HOTKEYS;
}

// The values of the MOD_* macros in windows.h; they reach RegisterHotKey unchanged, so the two
// must stay equal.
constexpr uint32_t MOD_ALT_FLAG = 0x0001;
constexpr uint32_t MOD_CONTROL_FLAG = 0x0002;
constexpr uint32_t MOD_SHIFT_FLAG = 0x0004;
constexpr uint32_t MOD_WIN_FLAG = 0x0008;
constexpr uint32_t MOD_NOREPEAT_FLAG = 0x4000;

}  // namespace

void set_hotkeys(Hotkey screenshot, Hotkey scrolling, Hotkey video) {
    Hotkeys& store = hotkeys_store();
    std::lock_guard guard(store.lock);
    store.value = HotkeySet{screenshot, scrolling, video};
}

std::optional<HotkeySet> copy_hotkeys() {
    Hotkeys& store = hotkeys_store();
    std::lock_guard guard(store.lock);
    return store.value;
}

std::optional<size_t> position_of_hotkey(const HotkeySet& hotkeys, const Hotkey& chord) {
    // With the same chord at positions 0 and 1, position 0 wins and Screenshot starts.
    for (size_t i = 0; i < hotkeys.size(); ++i)
        if (hotkeys[i] == chord) return i;
    return std::nullopt;
}

TrayCommand command_of_position(size_t position) {
    static constexpr std::array<TrayCommand, 3> COMMANDS{TrayCommand::Screenshot, TrayCommand::Scrolling,
                                                         TrayCommand::ToggleVideo};
    // Checks the count but not the order, which must stay that of HotkeySet.
    static_assert(COMMANDS.size() == std::tuple_size_v<HotkeySet>);
    assert(position < COMMANDS.size() && "a hotkey position is 0, 1 or 2");
    return COMMANDS[position];
}

uint32_t registered_hotkey_modifiers(const Hotkey& hotkey) {
    // Ctrl+Shift gives 0x4000 | 0x0002 | 0x0004 = 0x4006.
    uint32_t modifiers = MOD_NOREPEAT_FLAG;
    if (hotkey.alt) modifiers |= MOD_ALT_FLAG;
    if (hotkey.ctrl) modifiers |= MOD_CONTROL_FLAG;
    if (hotkey.shift) modifiers |= MOD_SHIFT_FLAG;
    if (hotkey.win) modifiers |= MOD_WIN_FLAG;
    return modifiers;
}

bool is_registration_current(const std::optional<HotkeyRegistration>& last, const HotkeySet& hotkeys) {
    // Arrays compare position by position, so two traded shortcuts count as a change.
    if (!last || last->hotkeys != hotkeys) return false;
    return std::ranges::all_of(last->registered, [](bool ok) { return ok; });
}
