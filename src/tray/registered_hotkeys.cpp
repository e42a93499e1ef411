#include "tray/registered_hotkeys.h"

#include <optional>

#include "hook/hotkeys.h"

namespace {

// Registered hotkeys belong to the window and so to its thread: the tray thread's own record needs no lock.
thread_local std::optional<HotkeyRegistration> REGISTERED_HOTKEYS;

}  // namespace

void sync_registered_hotkeys(HWND tray) {
    const std::optional<HotkeySet> hotkeys = copy_hotkeys();
    if (!hotkeys || is_registration_current(REGISTERED_HOTKEYS, *hotkeys)) return;
    HotkeyRegistration registration{.hotkeys = *hotkeys};
    // All three again, even those that stood: two positions may trade their shortcuts.
    for (size_t i = 0; i < hotkeys->size(); ++i) {
        const int id = hotkey_id_of_position(i);
        UnregisterHotKey(tray, id);
        const Hotkey& hotkey = (*hotkeys)[i];
        registration.registered[i] = RegisterHotKey(tray, id, registered_hotkey_modifiers(hotkey), hotkey.vk) != 0;
    }
    REGISTERED_HOTKEYS = registration;
}
