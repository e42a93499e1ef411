/*
 * Checks how a hotkey becomes display text in English and German, how the parameter for a key-name
 * query is composed, and how UTF-16 with unpaired surrogates becomes UTF-8. The hotkey tests share
 * two global values, the key-name lookup and UI_LANG; the fixture installs a fake lookup before a
 * test and resets both afterwards. The remaining tests call plain functions and need no fixture.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/utf.h"
#include "settings/hotkey_names.h"
#include "base/ui_lang.h"

namespace {

// Stands in for the system's key names: the layout's language, whatever the UI language is.
std::optional<std::string> fake_key_names(uint32_t vk) {
    switch (vk) {
        // A German name makes the split visible: with the UI in English the result is
        // "Ctrl+Bild-Ab", so the modifier follows UI_LANG and the looked-up name does not.
        case 34: return "Bild-Ab";
        case 136: return "Taste 136";
        default: return std::nullopt;
    }
}

struct HotkeyNames : testing::Test {
    // Read when the fixture is constructed, before the test body writes UI_LANG, so TearDown can
    // put the old value back for later tests.
    uint8_t saved_lang = UI_LANG.load();
    void SetUp() override { set_key_name_lookup(fake_key_names); }
    void TearDown() override {
        set_key_name_lookup(nullptr);
        UI_LANG = saved_lang;
    }
};

struct NameCase {
    Hotkey hotkey;
    const char* english;
    const char* german;
};

}  // namespace

TEST_F(HotkeyNames, TextsInBothLanguages) {
    // Modifiers come out in the fixed order Ctrl, Alt, Shift, Win. The function keys count up from
    // 112, so 135 is F24 (135 - 112 + 1). Key 255 is unknown to the fake lookup and falls back to
    // "#255".
    const NameCase cases[] = {
        {{.vk = 44}, "Print Screen", "Druck"},
        {{.vk = 44, .shift = true}, "Shift+Print Screen", "Umschalt+Druck"},
        {{.vk = 44, .alt = true}, "Alt+Print Screen", "Alt+Druck"},
        {{.vk = 'S', .ctrl = true, .shift = true}, "Ctrl+Shift+S", "Strg+Umschalt+S"},
        {{.vk = 123, .ctrl = true, .shift = true, .alt = true, .win = true},
         "Ctrl+Alt+Shift+Win+F12",
         "Strg+Alt+Umschalt+Win+F12"},
        {{.vk = 255, .ctrl = true}, "Ctrl+#255", "Strg+#255"},
        {{.vk = 0}, "#0", "#0"},
        {{.vk = 19}, "Pause", "Pause"},
        {{.vk = 45, .win = true}, "Win+Insert", "Win+Einfg"},
        {{.vk = 145}, "Scroll Lock", "Rollen"},
        {{.vk = '7', .alt = true}, "Alt+7", "Alt+7"},
        {{.vk = 112}, "F1", "F1"},
        {{.vk = 135}, "F24", "F24"},
        {{.vk = 136}, "Taste 136", "Taste 136"},  // past F24: the system names it
        {{.vk = 34, .ctrl = true}, "Ctrl+Bild-Ab", "Strg+Bild-Ab"},
    };
    for (const NameCase& c : cases) {
        UI_LANG = 1;
        EXPECT_EQ(hotkey_display_name(c.hotkey), c.english) << "vk " << c.hotkey.vk;
        UI_LANG = 0;
        EXPECT_EQ(hotkey_display_name(c.hotkey), c.german) << "vk " << c.hotkey.vk;
    }
}

TEST_F(HotkeyNames, WithoutLookupOtherKeysAreNumbered) {
    // Undoes what SetUp installed. Key 34 then falls back to its number, while key 44 keeps its
    // name because that name does not come from the lookup.
    set_key_name_lookup(nullptr);
    UI_LANG = 1;
    EXPECT_EQ(hotkey_display_name({.vk = 34, .shift = true}), "Shift+#34");
    EXPECT_EQ(hotkey_display_name({.vk = 44}), "Print Screen");
}

TEST(KeyNameParam, ExtendedFlagOnlyForKeysSharingAPadScanCode) {
    struct Case {
        uint32_t vk, scan_code;
        int32_t param;
    };
    // The scan code starts at bit 16 and the extended flag is bit 24: 0x4B gives 0x004B0000, or
    // 0x014B0000 with the flag. A scan code of 0 gives 0.
    const Case cases[] = {
        {37, 0x4B, 0x014B0000},   // Left arrow: its own name, not the pad's 4
        {100, 0x4B, 0x004B0000},  // pad 4
        {33, 0x49, 0x01490000},  {40, 0x50, 0x01500000},
        {45, 0x52, 0x01520000},  {46, 0x53, 0x01530000},
        {91, 0x5B, 0x015B0000},  {92, 0x5C, 0x015C0000},
        {111, 0x35, 0x01350000}, {144, 0x45, 0x01450000},
        {32, 0x39, 0x00390000},  {41, 0, 0},
        {90, 0x2C, 0x002C0000},  {110, 0x53, 0x00530000},
    };
    for (const Case& c : cases) EXPECT_EQ(key_name_param(c.vk, c.scan_code), c.param) << "vk " << c.vk;
}

TEST(Utf8FromUtf16Lossy, UnpairedSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(utf8_from_utf16_lossy(u"Bild-Ab \u00c4"), "Bild-Ab \xc3\x84");
    EXPECT_EQ(utf8_from_utf16_lossy(u"\U0001F600"), "\xf0\x9f\x98\x80");
    EXPECT_EQ(utf8_from_utf16_lossy(std::u16string{u'a', char16_t(0xD83D)}), "a\xef\xbf\xbd");
    EXPECT_EQ(utf8_from_utf16_lossy(std::u16string{char16_t(0xDE00), u'b'}),
              "\xef\xbf\xbd"
              "b");
    // The first high surrogate is followed by another high one, so it alone is replaced; the
    // second still pairs with 0xDE00 and gives U+1F600.
    EXPECT_EQ(utf8_from_utf16_lossy(std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}),
              "\xef\xbf\xbd\xf0\x9f\x98\x80");
}
