#include <windows.h>

#include <type_traits>

#include "base/utf.h"
#include "settings/hotkey_names.h"
#include "winsys/key_name.h"

static_assert(std::is_same_v<decltype(&windows_key_name), KeyNameLookup>);

std::optional<std::string> windows_key_name(uint32_t vk) {
    const UINT scan_code = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    wchar_t name[64] = {};
    const int length = GetKeyNameTextW(key_name_param(vk, scan_code), name, 64);
    if (length <= 0) return std::nullopt;
    return utf8_from_utf16_lossy(std::u16string(name, name + length));
}
