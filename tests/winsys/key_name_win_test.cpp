#include <windows.h>

#include <gtest/gtest.h>

#include "winsys/key_name.h"

TEST(WindowsKeyName, ExtendedKeysGetTheirOwnNames) {
    // Home shares its scan code with the pad's 7; asked without the extended flag, Windows names the pad key.
    wchar_t pad_key[64] = {};
    const int pad_length =
        GetKeyNameTextW(static_cast<LONG>(MapVirtualKeyW(VK_HOME, MAPVK_VK_TO_VSC) << 16), pad_key, 64);
    const std::optional<std::string> home = windows_key_name(VK_HOME);
    ASSERT_TRUE(home);
    ASSERT_GT(pad_length, 0);
    EXPECT_NE(*home, std::string(pad_key, pad_key + pad_length));
}

TEST(WindowsKeyName, KeyWithoutNameHasNone) { EXPECT_FALSE(windows_key_name(0).has_value()); }
