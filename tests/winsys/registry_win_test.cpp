/*
 * Runs the autostart and Print Screen functions against the real HKEY_CURRENT_USER and checks what
 * they leave there. Each test first creates a RegistryValueGuard for the value it touches, then
 * sets up a state through the helpers or the functions under test and reads it back. The guard's
 * destructor restores the old state even when a failed ASSERT returns early. Tests on the same
 * value must not run at the same time, since they all work on the one registry of the account.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "winsys/registry.h"

namespace {

constexpr wchar_t RUN_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t KEYBOARD_KEY[] = L"Control Panel\\Keyboard";

// Keeps one value of HKEY_CURRENT_USER as it was (type and bytes, or absent) and puts it back at the end.
class RegistryValueGuard {
public:
    RegistryValueGuard(const wchar_t* key, const wchar_t* name) : key_(key), name_(name) {
        DWORD size = 0;
        // Asked without a buffer, RegGetValueW gives type and size alone. RRF_NOEXPAND keeps a
        // REG_EXPAND_SZ text as stored; otherwise it would be written back with its variables
        // already replaced. An absent value leaves existed_ false, so the destructor deletes what
        // the test wrote.
        if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY | RRF_NOEXPAND, &type_, nullptr, &size) !=
            ERROR_SUCCESS)
            return;
        bytes_.resize(size);
        if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY | RRF_NOEXPAND, &type_, bytes_.data(), &size) ==
            ERROR_SUCCESS) {
            // The first call may report more bytes than the second one copies, so the buffer
            // shrinks to the real length.
            bytes_.resize(size);
            existed_ = true;
        }
    }
    ~RegistryValueGuard() {
        if (existed_) {
            RegSetKeyValueW(HKEY_CURRENT_USER, key_, name_, type_, bytes_.data(), static_cast<DWORD>(bytes_.size()));
        } else {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, key_, name_);
        }
    }
    RegistryValueGuard(const RegistryValueGuard&) = delete;
    RegistryValueGuard& operator=(const RegistryValueGuard&) = delete;

private:
    // Not copied: both strings must outlive the guard, as literals and the constants above do.
    const wchar_t* key_;
    const wchar_t* name_;
    bool existed_ = false;
    DWORD type_ = 0;
    std::vector<BYTE> bytes_;
};

void write_string(const wchar_t* key, const wchar_t* name, const std::wstring& text) {
    // The size is in bytes and includes the terminating null: L"0" gives (1 + 1) * 2 = 4. A failed
    // ASSERT leaves this helper alone, and the calling test runs on.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, text.c_str(),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

void delete_value(const wchar_t* key, const wchar_t* name) { RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name); }

std::wstring own_command() { return L"\"" + executable_path() + L"\" --background"; }

}  // namespace

TEST(Autostart, WrittenReadAndDeleted) {
    RegistryValueGuard guard{RUN_KEY, L"Lumiwren"};
    ASSERT_FALSE(executable_path().empty());
    ASSERT_TRUE(set_autostart(true));
    EXPECT_EQ(autostart_value(), own_command());
    ASSERT_TRUE(set_autostart(false));
    EXPECT_EQ(autostart_value(), std::nullopt);
    EXPECT_TRUE(set_autostart(false)) << "deleting an absent value counts as success";
}

TEST(Autostart, RefreshRewritesEntryOfMissingProgram) {
    RegistryValueGuard guard{RUN_KEY, L"Lumiwren"};
    const std::wstring stale[] = {
        L"\"C:\\Nowhere\\Lumiwren.exe\" --background",
        // Unquoted with a blank and arguments: the whole value is taken as the path, which does not exist.
        L"C:\\Program Files\\Lumiwren\\Lumiwren.exe --background",
    };
    for (const std::wstring& value : stale) {
        write_string(RUN_KEY, L"Lumiwren", value);
        refresh_autostart();
        EXPECT_EQ(autostart_value(), own_command()) << std::string(value.begin(), value.end());
    }
}

TEST(Autostart, RefreshKeepsExistingProgramAndCreatesNothing) {
    RegistryValueGuard guard{RUN_KEY, L"Lumiwren"};
    // An entry whose program exists is left as it is, arguments and all.
    const std::wstring other = L"\"" + executable_path() + L"\" --other";
    write_string(RUN_KEY, L"Lumiwren", other);
    refresh_autostart();
    EXPECT_EQ(autostart_value(), other);

    delete_value(RUN_KEY, L"Lumiwren");
    refresh_autostart();
    EXPECT_EQ(autostart_value(), std::nullopt);
}

TEST(PrintScreenSnipping, WrittenAndRead) {
    RegistryValueGuard guard{KEYBOARD_KEY, L"PrintScreenKeyForSnippingEnabled"};
    ASSERT_TRUE(set_print_screen_snipping(false));
    EXPECT_FALSE(print_screen_snipping_enabled());
    ASSERT_TRUE(set_print_screen_snipping(true));
    EXPECT_TRUE(print_screen_snipping_enabled());

    // Starts at 7 so that a 1 must come from the registry; RRF_RT_REG_DWORD makes the read fail
    // for any other type.
    DWORD stored = 7, size = sizeof(stored);
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, KEYBOARD_KEY, L"PrintScreenKeyForSnippingEnabled", RRF_RT_REG_DWORD,
                           nullptr, &stored, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(stored, 1u);
}

TEST(PrintScreenSnipping, MissingOrNotANumberCountsAsOn) {
    RegistryValueGuard guard{KEYBOARD_KEY, L"PrintScreenKeyForSnippingEnabled"};
    delete_value(KEYBOARD_KEY, L"PrintScreenKeyForSnippingEnabled");
    EXPECT_TRUE(print_screen_snipping_enabled());
    // The text 0 is a REG_SZ, not a number, so it must not be read as off.
    write_string(KEYBOARD_KEY, L"PrintScreenKeyForSnippingEnabled", L"0");
    EXPECT_TRUE(print_screen_snipping_enabled());
}
