/*
 * Reads and writes two per-user registry settings: the autostart command and the Print Screen
 * switch. Writers open their key through open_for_writing and report success as a bool, while
 * readers turn a failed read into none or a default. refresh_autostart joins the autostart
 * functions, rewriting the command when the program it names is gone.
 */
#include "winsys/registry.h"

#include <windows.h>

#include "winsys/autostart_path.h"
#include "winsys/owned.h"

namespace {

constexpr wchar_t RUN_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t RUN_VALUE[] = L"Lumiwren";
constexpr wchar_t KEYBOARD_KEY[] = L"Control Panel\\Keyboard";
constexpr wchar_t SNIPPING_VALUE[] = L"PrintScreenKeyForSnippingEnabled";

using OwnedKey = Owned<HKEY, RegCloseKey>;

OwnedKey open_for_writing(const wchar_t* path) {
    // Creates the key if it is missing and asks for the right to set values, which also covers
    // deleting them.
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return OwnedKey{};
    return OwnedKey{key};
}

}  // namespace

std::wstring executable_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // A truncated result returns the full buffer size, so a smaller length means the path
        // fitted. A path of 300 characters fails at 260 and fits at 520.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);  // truncated: long-path installs exceed MAX_PATH
    }
}

std::optional<std::wstring> autostart_value() {
    wchar_t buffer[1024] = {};
    // In bytes, not characters. A value too long for the buffer makes the call fail and counts as
    // none.
    DWORD size = sizeof(buffer);
    if (RegGetValueW(HKEY_CURRENT_USER, RUN_KEY, RUN_VALUE, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return std::nullopt;
    // Unpaired surrogates are kept as they are: the value is only compared and parsed as a path.
    return std::wstring(buffer);
}

bool set_autostart(bool enable) {
    OwnedKey key = open_for_writing(RUN_KEY);
    if (!key) return false;
    if (enable) {
        const std::wstring command = L"\"" + executable_path() + L"\" --background";
        // REG_SZ data includes the terminator: 10 characters take 22 bytes.
        const auto bytes = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
        return RegSetValueExW(key.get(), RUN_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()), bytes) ==
               ERROR_SUCCESS;
    }
    // Deleting a missing value fails too, so after a failure the entry is read back to decide.
    if (RegDeleteValueW(key.get(), RUN_VALUE) == ERROR_SUCCESS) return true;
    return !autostart_value().has_value();
}

void refresh_autostart() {
    const std::optional<std::wstring> value = autostart_value();
    if (!value) return;
    const std::wstring program = autostart_program_path(*value);
    if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES) (void)set_autostart(true);
}

bool print_screen_snipping_enabled() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, KEYBOARD_KEY, SNIPPING_VALUE, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return true;
    return value != 0;
}

bool set_print_screen_snipping(bool enable) {
    OwnedKey key = open_for_writing(KEYBOARD_KEY);
    if (!key) return false;
    const DWORD value = enable ? 1 : 0;
    return RegSetValueExW(key.get(), SNIPPING_VALUE, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof(value)) == ERROR_SUCCESS;
}
