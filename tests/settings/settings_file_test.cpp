/*
 * Pins down the settings file format in both directions. The writer is compared with a complete
 * default text, the reader is run over a table of accepted and refused texts, and round trips join
 * the two. Reading starts from the defaults, so absent keys keep them, but one bad value in a
 * known key refuses the whole text. Since settings_eq treats -0.0 and 0.0 as equal, the sign of a
 * zero gets its own checks.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "base/system.h"

namespace {

// The exact file for default settings: two spaces of indent, keys in a fixed order, null for
// absent values and no newline after the last brace. A changed default, key or key order has to be
// changed here, in the size and line counts below, and in FULL_ARRAY.
const char DEFAULT_TEXT[] = R"({
  "lang": null,
  "hotkey_capture": {
    "vk": 44,
    "ctrl": false,
    "shift": false,
    "alt": false,
    "win": false
  },
  "hotkey_scroll": {
    "vk": 44,
    "ctrl": false,
    "shift": true,
    "alt": false,
    "win": false
  },
  "hotkey_video": {
    "vk": 44,
    "ctrl": false,
    "shift": false,
    "alt": true,
    "win": false
  },
  "video_countdown": 3,
  "video_dir": null,
  "copy_after_capture": true,
  "open_editor_after_capture": true,
  "autosave": false,
  "autosave_dir": null,
  "autosave_format": "Png",
  "history_max": 60,
  "window_snap": true,
  "welcomed": false,
  "take_print_key": true,
  "color": 0,
  "hl_color": 0,
  "width": 6.0,
  "hl_width": 24.0,
  "text_size": 28.0,
  "text_boxed": true,
  "rounded": false,
  "cover_color": 0,
  "blur": 10.0,
  "hide_recent": false,
  "last_dir": null
})";

// Starts from the defaults and applies one change, so a case names just the fields that differ
// from them.
Settings with(const std::function<void(Settings&)>& change) {
    Settings settings;
    change(settings);
    return settings;
}

// A name with no UTF-8 form: an unpaired surrogate where paths are UTF-16, a stray byte where they are bytes.
std::filesystem::path path_without_utf8() {
    // Both branches must compile on each platform, because if constexpr discards code without
    // checking it only inside a template. The size of the path's character type selects the one
    // that runs.
    if constexpr (sizeof(std::filesystem::path::value_type) == 2)
        return std::filesystem::path(std::wstring{L'C', L':', L'\\', wchar_t(0xD800)});
    else return std::filesystem::path(std::string("/tmp/\xff"));
}

}  // namespace

TEST(SettingsWriter, DefaultFileByteForByte) {
    const std::optional<std::string> text = serialize_settings(Settings{});
    // Stops the test here when there is no text, because the lines below dereference the optional.
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, DEFAULT_TEXT);
    EXPECT_EQ(text->size(), 844u);
    // The last line has no newline, so 45 newlines make 46 lines.
    EXPECT_EQ(std::count(text->begin(), text->end(), '\n') + 1, 46);
    EXPECT_EQ(text->back(), '}');
}

TEST(SettingsWriter, PathsAreUtf8WithDoubledBackslashes) {
    const Settings settings = with([](Settings& s) {
        s.last_dir = path_from_utf8("C:\\Users\\J\xc3\xb6rg\\Pictures \xf0\x9f\x98\x80");
        // A path that is present but empty must be written as "", since null stands for an absent
        // one.
        s.video_dir = path_from_utf8("");
    });
    const std::string text = serialize_settings(settings).value();
    // The raw parts hold the doubled backslashes as they appear in the file. The UTF-8 bytes need
    // ordinary literals between them, because a raw literal would not interpret \x.
    EXPECT_NE(text.find(R"("last_dir": "C:\\Users\\J)"
                        "\xc3\xb6"
                        R"(rg\\Pictures )"
                        "\xf0\x9f\x98\x80\""),
              std::string::npos);
    EXPECT_NE(text.find(R"("video_dir": "",)"), std::string::npos);
}

TEST(SettingsWriter, FailsOnPathWithoutUtf8Form) {
    // One path that cannot be expressed makes the whole result empty; the field is not dropped or
    // replaced.
    EXPECT_FALSE(serialize_settings(with([](Settings& s) { s.autosave_dir = path_without_utf8(); })).has_value());
}

TEST(SettingsFile, RoundTrip) {
    // Each of the fields gets a value other than its default. A key that the writer forgot or the
    // reader skipped would come back as the default, so an unchanged default here would hide the
    // loss. A new setting needs a line here for the same reason.
    const Settings settings = with([](Settings& s) {
        s.lang = Lang::De;
        s.hotkey_capture = {.vk = 0, .ctrl = true, .win = true};
        // The largest 32-bit value shows that the key code is neither cut to a byte nor treated as
        // signed.
        s.hotkey_scroll = {.vk = 0xFFFFFFFF, .shift = true, .alt = true};
        s.hotkey_video = {.vk = 65};
        s.video_countdown = 0xFFFFFFFF;
        s.video_dir = path_from_utf8("C:\\Users\\J\xc3\xb6rg\\Videos \xf0\x9f\x98\x80");
        s.copy_after_capture = false;
        s.open_editor_after_capture = false;
        s.autosave = true;
        // Holds a quote, a tab, the control byte 0x01, a slash and a backslash, so the escapes of
        // the writer meet the unescaping of the reader.
        s.autosave_dir = path_from_utf8("a \"quoted\"\tname\x01/\\");
        s.autosave_format = ImageFormat::Jpg;
        // A double holds integers exactly only up to 2^53, so this value survives only if it is
        // read as an integer.
        s.history_max = std::numeric_limits<uint64_t>::max();
        s.window_snap = false;
        s.welcomed = true;
        s.take_print_key = false;
        s.color = 100;
        s.hl_color = 3;
        s.width = 0.1f;
        s.hl_width = std::numeric_limits<float>::max();
        s.text_size = std::numeric_limits<float>::denorm_min();
        s.text_boxed = false;
        s.rounded = true;
        s.cover_color = 1ull << 40;
        s.blur = -1.5e-7f;
        s.hide_recent = true;
        // Present but empty must not come back as absent.
        s.last_dir = path_from_utf8("");
    });
    const std::optional<Settings> back = deserialize_settings(serialize_settings(settings).value());
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(settings_eq(*back, settings));

    const std::optional<Settings> minus_zero =
        deserialize_settings(serialize_settings(with([](Settings& s) { s.width = -0.0f; })).value());
    ASSERT_TRUE(minus_zero.has_value());
    // settings_eq would accept a lost sign, hence the look at the sign bit.
    EXPECT_TRUE(std::signbit(minus_zero->width));
}

TEST(SettingsFile, NonFiniteFloatsSurviveAsNumbers) {
    const Settings settings = with([](Settings& s) {
        s.width = std::numeric_limits<float>::quiet_NaN();
        s.blur = -std::numeric_limits<float>::infinity();
        // An ordinary field beside the odd floats: had the text been refused or replaced by
        // defaults, this would be false.
        s.welcomed = true;
    });
    const std::optional<Settings> back = deserialize_settings(serialize_settings(settings).value());
    ASSERT_TRUE(back.has_value());
    // NaN is written as 0.0 and minus infinity as the lowest finite float, so the file stays
    // readable at the price of the original value.
    EXPECT_EQ(back->width, 0.0f);
    EXPECT_EQ(back->blur, -std::numeric_limits<float>::max());
    EXPECT_TRUE(back->welcomed);
}

namespace {

struct ReadCase {
    const char* name;
    std::string text;
    // When set, the whole Settings is compared, so a case also shows that no other field changed.
    std::optional<Settings> expected;  // none: the text must be refused
};

// Depth 2 gives "[[]]"; the depth must not be negative.
std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Given in the cases as the array [65, true, false, false, true] or as an object. The array order
// is vk, ctrl, shift, alt, win.
const Hotkey HOTKEY_A{.vk = 65, .ctrl = true, .win = true};

// The 26 default values in key order.
const std::string FULL_ARRAY = R"(null, [44, false, false, false, false], [44, false, true, false, false], )"
                               R"([44, false, false, true, false], 3, null, true, true, false, null, "Png", 60, )"
                               R"(true, false, true, 0, 0, 6.0, 24.0, 28.0, true, false, 0, 10.0, false, null)";

// Builds the table: first the texts that must be read, then those that must be refused. Many come
// in pairs around a limit. The settings object is itself one level, so 63 nested arrays inside it
// reach depth 64 and pass, while 64 arrays reach 65 and fail. Likewise 4294967295 passes as a
// countdown and 4294967296 does not.
std::vector<ReadCase> read_cases() {
    const Settings defaults;
    // The root may be an object or an array of values in key order. A short array leaves the
    // remaining fields at their defaults, and a 27th value is refused. Unknown keys may repeat and
    // hold any value within the depth limit, but a known key may appear once. Texts with a NUL are
    // built with an explicit length, because construction from a bare literal would stop at the
    // NUL and hide what follows.
    return {
        {"empty object", "{}", defaults},
        {"surrounding whitespace", " \t\r\n{}\r\n\t ", defaults},
        {"empty array", "[]", defaults},
        {"array of one", R"(["En"])", with([](Settings& s) { s.lang = Lang::En; })},
        {"array of 26", "[" + FULL_ARRAY + "]", defaults},
        {"array in key order",
         R"([null, [65, true, false, false, true], {"vk":44,"ctrl":false,"shift":true,)"
         R"("alt":false,"win":false}, [44, false, false, true, false], 7])",
         with([](Settings& s) {
             // The other two hotkeys in this text repeat their defaults, so two fields differ. The
             // second hotkey is an object inside the array: both forms may be mixed.
             s.hotkey_capture = HOTKEY_A;
             s.video_countdown = 7;
         })},
        {"keys in any order", R"({"blur": 2.5, "lang": "De", "welcomed": true})", with([](Settings& s) {
             s.blur = 2.5f;
             s.lang = Lang::De;
             s.welcomed = true;
         })},
        {"unknown keys of any value, repeated",
         R"({"x": 1, "x": {"a": [1, 2, {"b": null}]}, "x": "s", "Welcomed": true, "welcomed ": 1, "welcomed": true})",
         with([](Settings& s) { s.welcomed = true; })},
        {"escaped key", R"({"w\u0065lcomed": true})", with([](Settings& s) { s.welcomed = true; })},
        {"lang as object", R"({"lang": {"De": null}})", with([](Settings& s) { s.lang = Lang::De; })},
        {"format as object", R"({"autosave_format": {"Jpg": null}})",
         with([](Settings& s) { s.autosave_format = ImageFormat::Jpg; })},
        {"integer for float", R"({"width": 6})", defaults},
        {"minus zero for float", R"({"width": -0, "hl_width": -3})", with([](Settings& s) {
             // -0 has no fraction or exponent, and an integer zero has no sign, so the minus must
             // be carried over to the float separately.
             s.width = -0.0f;
             s.hl_width = -3.0f;
         })},
        {"float overflow clamps", R"({"width": 1e39, "blur": -1e300, "hl_width": 1e-60})", with([](Settings& s) {
             s.width = std::numeric_limits<float>::max();
             s.blur = -std::numeric_limits<float>::max();
             // Too small is treated differently from too large: 1e-60 becomes zero instead of
             // being clamped to the smallest float.
             s.hl_width = 0.0f;
         })},
        // Beyond a double too, whatever its size: still a number, so the largest float of its sign.
        {"float beyond double clamps",
         R"({"width": 1e400, "blur": -1e99999999999999999999, "hl_width": -0.00000e400, "text_size": 1e-400})",
         with([](Settings& s) {
             s.width = std::numeric_limits<float>::max();
             s.blur = -std::numeric_limits<float>::max();
             // All digits are zero, so the value stays zero however large the exponent is;
             // clamping by the exponent alone would give the lowest float here.
             s.hl_width = -0.0f;
             s.text_size = 0.0f;
         })},
        {"integer beyond double for float", "{\"width\": 1" + std::string(400, '0') + ", \"last_dir\": \"1e400\"}",
         with([](Settings& s) {
             s.width = std::numeric_limits<float>::max();
             // The same characters inside a string are not a number and must reach the path
             // unchanged.
             s.last_dir = "1e400";
         })},
        {"integer beyond 64 bits for float", R"({"width": 100000000000000000000000})",
         with([](Settings& s) { s.width = 1e23f; })},
        {"range limits", R"({"video_countdown": 4294967295, "history_max": 18446744073709551615, "color": 100})",
         with([](Settings& s) {
             // Both are the largest values of their types, 2^32 - 1 and 2^64 - 1; one more is
             // refused further down. Integers do not clamp as floats do.
             s.video_countdown = 4294967295u;
             s.history_max = 18446744073709551615u;
             s.color = 100;
         })},
        {"history_max 0", R"({"history_max": 0})", with([](Settings& s) { s.history_max = 0; })},
        {"hotkey object in any order with extra keys",
         R"({"hotkey_video": {"win": true, "x": [1], "alt": false, "shift": false, "ctrl": true, "vk": 65}})",
         with([](Settings& s) { s.hotkey_video = HOTKEY_A; })},
        {"hotkey vk 0", R"({"hotkey_capture": [0, false, false, false, false]})",
         with([](Settings& s) { s.hotkey_capture = Hotkey{}; })},
        {"paths and empty path", R"({"video_dir": "C:\\V\u00f6", "last_dir": "", "autosave_dir": null})",
         with([](Settings& s) {
             s.video_dir = path_from_utf8("C:\\V\xc3\xb6");
             s.last_dir = path_from_utf8("");
         })},
        {"unknown value 63 levels deep", "{\"x\": " + nested_arrays(63) + "}", defaults},

        {"empty text", "", std::nullopt},
        {"only whitespace", " \n\t", std::nullopt},
        {"scalar root", "3", std::nullopt},
        {"null root", "null", std::nullopt},
        {"byte order mark", "\xEF\xBB\xBF{}", std::nullopt},
        {"form feed is not whitespace", "\f{}", std::nullopt},
        {"character after the brace", "{} x", std::nullopt},
        {"second value", "{}{}", std::nullopt},
        {"comment", "{/* x */}", std::nullopt},
        {"duplicate key", R"({"welcomed": true, "welcomed": true})", std::nullopt},
        {"comma before brace", R"({"welcomed": true,})", std::nullopt},
        {"missing colon", R"({"welcomed" true})", std::nullopt},
        {"cut off", R"({"welcomed": true)", std::nullopt},
        {"lang lower case", R"({"lang": "de"})", std::nullopt},
        {"lang upper case", R"({"lang": "EN"})", std::nullopt},
        {"lang object with value", R"({"lang": {"De": 1}})", std::nullopt},
        {"lang object with two keys", R"({"lang": {"De": null, "En": null}})", std::nullopt},
        {"lang empty object", R"({"lang": {}})", std::nullopt},
        {"lang number", R"({"lang": 1})", std::nullopt},
        {"format null", R"({"autosave_format": null})", std::nullopt},
        {"format lower case", R"({"autosave_format": "png"})", std::nullopt},
        {"countdown 3.0", R"({"video_countdown": 3.0})", std::nullopt},
        {"countdown 3e0", R"({"video_countdown": 3e0})", std::nullopt},
        {"countdown -0", R"({"video_countdown": -0})", std::nullopt},
        {"countdown -1", R"({"video_countdown": -1})", std::nullopt},
        {"countdown above 32 bits", R"({"video_countdown": 4294967296})", std::nullopt},
        {"countdown string", R"({"video_countdown": "3"})", std::nullopt},
        {"history_max above 64 bits", R"({"history_max": 18446744073709551616})", std::nullopt},
        {"history_max string", R"({"history_max": "60", "welcomed": true})", std::nullopt},
        {"bool as number", R"({"autosave": 1})", std::nullopt},
        {"bool as null", R"({"autosave": null})", std::nullopt},
        {"float as string", R"({"width": "6"})", std::nullopt},
        {"float as null", R"({"width": null})", std::nullopt},
        {"countdown beyond double", R"({"video_countdown": 1e400})", std::nullopt},
        {"NUL then garbage", std::string("{\"welcomed\":true}\0{{{", 21), std::nullopt},
        {"array, NUL, array", std::string("[]\0[1,2", 8), std::nullopt},
        {"NUL inside a string", std::string("{\"last_dir\":\"a\0b\"}", 18), std::nullopt},
        {"path as number", R"({"last_dir": 3})", std::nullopt},
        {"path as array", R"({"last_dir": []})", std::nullopt},
        {"hotkey without win", R"({"hotkey_capture": {"vk": 44, "ctrl": false, "shift": false, "alt": false}})",
         std::nullopt},
        {"hotkey repeated key",
         R"({"hotkey_capture": {"vk": 44, "vk": 44, "ctrl": false, "shift": false, "alt": false, "win": false}})",
         std::nullopt},
        {"hotkey of four", R"({"hotkey_capture": [44, false, false, false]})", std::nullopt},
        {"hotkey of six", R"({"hotkey_capture": [44, false, false, false, false, false]})", std::nullopt},
        {"hotkey null", R"({"hotkey_capture": null})", std::nullopt},
        {"hotkey negative vk", R"({"hotkey_capture": [-1, false, false, false, false]})", std::nullopt},
        {"array of 27", "[" + FULL_ARRAY + ", null]", std::nullopt},
        {"comma before bracket", R"(["En",])", std::nullopt},
        {"unknown value 64 levels deep", "{\"x\": " + nested_arrays(64) + "}", std::nullopt},
        {"invalid UTF-8 in a string", "{\"last_dir\": \"\xff\"}", std::nullopt},
        {"unpaired surrogate escape", R"({"last_dir": "\ud800"})", std::nullopt},
        {"raw control character", "{\"last_dir\": \"a\tb\"}", std::nullopt},
    };
}

}  // namespace

TEST(SettingsReader, AcceptsOrRefusesAsAWhole) {
    for (const ReadCase& c : read_cases()) {
        const std::optional<Settings> read = deserialize_settings(c.text);
        // A wrong answer is recorded with the case name and the loop goes on, so one run lists all
        // failing cases.
        EXPECT_EQ(read.has_value(), c.expected.has_value()) << c.name;
        // Both must hold a value before they are dereferenced; a mismatch was already reported
        // above.
        if (read && c.expected) {
            EXPECT_TRUE(settings_eq(*read, *c.expected)) << c.name;
        }
    }
}

TEST(SettingsReader, MinusZeroKeepsItsSign) {
    // Covers both spellings, the integer -0 and the fraction -0.0. The table above cannot show
    // this, because settings_eq finds either zero equal.
    const std::optional<Settings> read = deserialize_settings(R"({"width": -0, "blur": -0.0})");
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(std::signbit(read->width));
    EXPECT_TRUE(std::signbit(read->blur));
}
