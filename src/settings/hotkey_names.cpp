#include "settings/hotkey_names.h"

#include <atomic>

#include "settings/json_text.h"
#include "base/ui_lang.h"

namespace {

// Null until a lookup is installed; key_name then goes straight to the number.
constinit std::atomic<KeyNameLookup> KEY_NAME_LOOKUP{nullptr};

// 112 to 135 become F1 to F24. A key with no name, such as 186 when the lookup yields nothing,
// becomes "#186".
std::string key_name(uint32_t vk) {
    switch (vk) {
        case 19: return "Pause";
        case 44: return std::string(tr("Druck", "Print Screen"));
        case 45: return std::string(tr("Einfg", "Insert"));
        case 145: return std::string(tr("Rollen", "Scroll Lock"));
        default: break;
    }
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, static_cast<char>(vk));
    // Appended rather than "F" + std::to_string(…): GCC 12 warns falsely (-Wrestrict) on that form when optimising.
    if (vk >= 112 && vk <= 135) return std::string("F").append(std::to_string(vk - 111));
    if (KeyNameLookup lookup = KEY_NAME_LOOKUP.load(std::memory_order_acquire))
        if (std::optional<std::string> name = lookup(vk); name && !name->empty()) return *name;
    return std::string("#").append(std::to_string(vk));
}

}  // namespace

// Modifiers keep a fixed order whatever the user pressed first: Ctrl+Shift+A.
std::string hotkey_display_name(const Hotkey& hotkey) {
    std::string text;
    auto add = [&text](std::string_view part) {
        if (!text.empty()) text += '+';
        text += part;
    };
    if (hotkey.ctrl) add(tr("Strg", "Ctrl"));
    if (hotkey.alt) add("Alt");
    if (hotkey.shift) add(tr("Umschalt", "Shift"));
    if (hotkey.win) add("Win");
    add(key_name(hotkey.vk));
    return text;
}

void set_key_name_lookup(KeyNameLookup lookup) { KEY_NAME_LOOKUP.store(lookup, std::memory_order_release); }

int32_t key_name_param(uint32_t vk, uint32_t scan_code) {
    const bool extended =
        (vk >= 33 && vk <= 40) || vk == 45 || vk == 46 || vk == 91 || vk == 92 || vk == 111 || vk == 144;
    const uint32_t param = ((scan_code & 0xFF) << 16) | (extended ? 1u << 24 : 0u);
    return static_cast<int32_t>(param);
}
