/*
 * Follows settings from the folder on disk to memory and back: loading, saving through a temporary
 * file that is renamed, recovery from an unreadable file, the choice of folder, and comparison.
 * Saving replaces the value in memory and reports whether it changed, which says nothing about the
 * file. Each test that touches the disk works in its own TempFolder. The recovery tests load a
 * SettingsState, which carries pruning permission along with the value, and pass the same state
 * through the saves that follow.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "settings/settings_file.h"
#include "base/system.h"
#include "support/temp_folder.h"
#include "support/text_files.h"

namespace fs = std::filesystem;

namespace {

// Differs from the defaults in one field, which is enough for a save over fresh Settings to count
// as a change.
Settings welcomed() {
    Settings settings;
    settings.welcomed = true;
    return settings;
}

}  // namespace

TEST(SettingsLoad, MissingFileGivesDefaultsAndCreatesNothing) {
    TempFolder folder;
    EXPECT_TRUE(settings_eq(load_settings_file(folder / "Lumiwren" / "settings.json"), Settings{}));
    // Loading must not create the parent folder either; that is left to the first save.
    EXPECT_FALSE(fs::exists(folder / "Lumiwren"));
}

TEST(SettingsLoad, OneWrongValueGivesAllDefaults) {
    TempFolder folder;
    // The valid "welcomed" comes before the wrong value, so the check below shows that fields
    // already read are dropped too.
    write_text(folder / "settings.json", R"({"welcomed": true, "history_max": "60"})");
    const Settings loaded = load_settings_file(folder / "settings.json");
    EXPECT_TRUE(settings_eq(loaded, Settings{}));
    EXPECT_FALSE(loaded.welcomed);
}

TEST(SettingsLoad, ReadsWhatWasSaved) {
    TempFolder folder;
    Settings current;
    Settings next = welcomed();
    next.last_dir = path_from_utf8("C:\\Users\\J\xc3\xb6rg");
    ASSERT_TRUE(replace_and_save_settings(current, next, folder.path));
    EXPECT_TRUE(settings_eq(load_settings_file(folder / "settings.json"), next));
}

TEST(SettingsSave, FirstSaveCreatesFolderAndFile) {
    TempFolder folder;
    const fs::path dir = folder / "Roaming" / "Lumiwren";
    Settings current;
    EXPECT_TRUE(replace_and_save_settings(current, welcomed(), dir));
    // Compared as text, so the file must hold exactly what the serializer returns, without a byte
    // mark or final newline added.
    EXPECT_EQ(read_text(dir / "settings.json"), serialize_settings(welcomed()).value());
    EXPECT_FALSE(fs::exists(dir / "settings.tmp"));
}

TEST(SettingsSave, SameValueTwiceWritesOnce) {
    TempFolder folder;
    Settings current;
    EXPECT_TRUE(replace_and_save_settings(current, welcomed(), folder.path));
    // With the file gone, a second write would show itself by creating it again.
    fs::remove(folder / "settings.json");
    // False means that the new value equals the one in memory, so nothing is written.
    EXPECT_FALSE(replace_and_save_settings(current, welcomed(), folder.path));
    EXPECT_FALSE(fs::exists(folder / "settings.json"));
}

TEST(SettingsSave, UnwritableTemporaryLeavesFileAndKeepsNewValue) {
    TempFolder folder;
    write_text(folder / "settings.json", "old");
    fs::create_directory(folder / "settings.tmp");  // a folder in its place cannot be opened for writing
    Settings current;
    replace_and_save_settings(current, welcomed(), folder.path);
    // The value in memory changes even when the disk refuses it, so the running program goes on
    // with the new setting.
    EXPECT_TRUE(current.welcomed);
    EXPECT_EQ(read_text(folder / "settings.json"), "old");

    // The failed write is not repeated by saving the same value again.
    fs::remove(folder / "settings.tmp");
    // The comparison is with memory, not with the file. The temporary could be written now, yet
    // nothing happens until a different value is saved.
    EXPECT_FALSE(replace_and_save_settings(current, welcomed(), folder.path));
    EXPECT_FALSE(fs::exists(folder / "settings.tmp"));
    EXPECT_EQ(read_text(folder / "settings.json"), "old");
}

TEST(SettingsSave, FailedRenameLeavesFileAndTemporaryHoldsNewText) {
    TempFolder folder;
    fs::create_directories(folder / "settings.json" / "inside");  // nothing can be renamed over a full folder
    Settings current;
    replace_and_save_settings(current, welcomed(), folder.path);
    EXPECT_TRUE(fs::is_directory(folder / "settings.json" / "inside"));
    // The text is written in full before the rename, so a failure at that step leaves the old
    // target in place and the new text beside it.
    EXPECT_EQ(read_text(folder / "settings.tmp"), serialize_settings(welcomed()).value());
}

TEST(SettingsSave, PathWithoutUtf8FormWritesNothing) {
    TempFolder folder;
    Settings next;
    if constexpr (sizeof(fs::path::value_type) == 2)
        next.last_dir = fs::path(std::wstring{L'C', L':', L'\\', wchar_t(0xDC00)});
    else next.last_dir = fs::path(std::string("/tmp/\xff"));
    Settings current;
    // True although no file results: the value in memory did change. The text cannot be produced
    // for such a path, so neither the temporary nor the final file appears.
    EXPECT_TRUE(replace_and_save_settings(current, next, folder / "Lumiwren"));
    EXPECT_TRUE(settings_eq(current, next));
    EXPECT_FALSE(fs::exists(folder / "Lumiwren" / "settings.tmp"));
    EXPECT_FALSE(fs::exists(folder / "Lumiwren" / "settings.json"));
}

// What a hostile trial put into settings.json; history_max 500 where the reader gets that far.
struct HostileCase {
    const char* name;
    std::string bytes;
    // True when the reader must refuse the bytes and the defaults come into force.
    bool unreadable;
};

std::vector<HostileCase> hostile_cases() {
    // Cut to 20 characters this is {"history_max": 500, with the comma as its last character, so
    // the value is complete but the object is not.
    const std::string valid = R"({"history_max": 500, "welcomed": true})";
    return {
        {"byte order mark", "\xEF\xBB\xBF" + valid, true},
        {"truncated", valid.substr(0, 20), true},
        {"duplicate key", R"({"history_max": 500, "history_max": 500})", true},
        {"NUL then garbage", valid + std::string(1, '\0') + "{{{", true},
        {"wrong type", R"({"history_max": "500"})", true},
        {"empty", "", true},
        {"beyond double reads", R"({"history_max": 500, "welcomed": true, "width": 1e400})", false},
    };
}

TEST(SettingsRecovery, UnreadableFileIsKeptAndStopsPruningUntilTheUserChangesASetting) {
    for (const HostileCase& c : hostile_cases()) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        write_text(folder / "settings.json", c.bytes);
        // A copy from an earlier incident; the new unreadable bytes have to replace it.
        write_text(folder / "settings.json.bad", "an older bad copy");
        SettingsState state = load_settings_state(folder.path);
        // Defaults that merely stand in for an unreadable file must not decide what gets pruned:
        // the user's history_max may have been 500, while the default is 60.
        EXPECT_EQ(state.pruning_allowed, !c.unreadable);
        if (!c.unreadable) {
            EXPECT_EQ(state.value.history_max, 500u);
            // 1e400 is clamped to the largest float, so this file counts as readable and the rest
            // of its values stay in force.
            EXPECT_EQ(state.value.width, std::numeric_limits<float>::max());
            continue;
        }
        EXPECT_TRUE(settings_eq(state.value, Settings{}));

        // Start-up's first-start save: the user's bytes are kept before settings.json is overwritten, and the
        // defaults in force still prune nothing.
        Settings first_start = state.value;
        // Changes in "welcomed" and "width" come from start-up here, and they must leave pruning
        // off.
        first_start.welcomed = true;
        first_start.width = 12.0f;
        EXPECT_TRUE(replace_and_save_settings(state, first_start, folder.path));
        EXPECT_EQ(read_text(folder / "settings.json.bad"), c.bytes);
        EXPECT_EQ(read_text(folder / "settings.json"), serialize_settings(first_start).value());
        EXPECT_FALSE(state.pruning_allowed);

        // The user's own change ends it; the copy is taken once, never from the program's own file.
        Settings changed = state.value;
        // The file written by the previous save holds the default history_max; this save puts a
        // chosen limit in its place.
        changed.history_max = 500;
        EXPECT_TRUE(replace_and_save_settings(state, changed, folder.path));
        EXPECT_TRUE(state.pruning_allowed);
        // Still the original bytes. A second copy would have stored the first-start text over them
        // and lost the user's file.
        EXPECT_EQ(read_text(folder / "settings.json.bad"), c.bytes);
        EXPECT_EQ(read_text(folder / "settings.json"), serialize_settings(changed).value());
    }
}

TEST(SettingsRecovery, MissingFileAllowsPruningAndKeepsNothing) {
    TempFolder folder;
    SettingsState state = load_settings_state(folder.path);
    // Without a file there is no unknown limit to respect, so the defaults may prune at once.
    EXPECT_TRUE(state.pruning_allowed);
    EXPECT_FALSE(state.keep_unreadable_file);
    EXPECT_TRUE(replace_and_save_settings(state, welcomed(), folder.path));
    EXPECT_FALSE(fs::exists(folder / "settings.json.bad"));
}

// A change that cannot be written leaves pruning off: the file still holds nothing of the user's choice.
TEST(SettingsRecovery, FailedWriteKeepsPruningOff) {
    TempFolder folder;
    // A lone brace is unreadable, so the state starts with pruning off.
    write_text(folder / "settings.json", "{");
    SettingsState state = load_settings_state(folder.path);
    fs::create_directory(folder / "settings.tmp");  // a folder in its place cannot be opened for writing
    // A folder that is not empty cannot be deleted by a plain remove, so the obstacle outlasts any
    // such attempt during the two saves.
    fs::create_directory(folder / "settings.tmp" / "inside");
    EXPECT_TRUE(replace_and_save_settings(state, welcomed(), folder.path));
    Settings changed = welcomed();
    changed.history_max = 500;
    // The same kind of change that allows pruning in the test above; here the blocked write makes
    // the difference.
    EXPECT_TRUE(replace_and_save_settings(state, changed, folder.path));
    EXPECT_FALSE(state.pruning_allowed);
    EXPECT_EQ(read_text(folder / "settings.json"), "{");
}

TEST(SettingsSave, ClearsTemporaryFilesACrashLeft) {
    TempFolder folder;
    // The names cover the fixed temporaries, one with hexadecimal digits after "~lw", one without,
    // and an unrelated .tmp file. Only the first three may go, since the folder can hold files of
    // other origin.
    for (const char* name : {"settings.tmp", "window.ini.tmp", "~lw0123abcd.tmp", "~lwnothex0.tmp", "other.tmp"})
        write_text(folder / name, "left over");
    // Its name fits the pattern, but it is a folder, and those are kept.
    fs::create_directory(folder / "~lw00000000.tmp");
    Settings current;
    EXPECT_TRUE(replace_and_save_settings(current, welcomed(), folder.path));
    for (const char* gone : {"settings.tmp", "window.ini.tmp", "~lw0123abcd.tmp"})
        EXPECT_FALSE(fs::exists(folder / gone)) << gone;
    for (const char* kept : {"~lwnothex0.tmp", "other.tmp", "~lw00000000.tmp"})
        EXPECT_TRUE(fs::exists(folder / kept)) << kept;
}

TEST(SettingsDir, AppDataOrTemporaryFolder) {
    // The program's own folder is appended in either case; the second path is used only when the
    // first is absent.
    EXPECT_EQ(settings_dir_from(fs::path("C:/Users/A/AppData/Roaming"), "C:/Temp"),
              fs::path("C:/Users/A/AppData/Roaming") / "Lumiwren");
    EXPECT_EQ(settings_dir_from(std::nullopt, "C:/Temp"), fs::path("C:/Temp") / "Lumiwren");
}

TEST(SettingsDir, EnvironmentVariables) {
    EXPECT_FALSE(env_path("LUMIWREN_TEST_SURELY_UNSET_VARIABLE").has_value());
    EXPECT_TRUE(env_path("PATH").has_value());
    EXPECT_FALSE(temp_folder().empty());
}

TEST(SettingsEq, FloatsAsNumbersPathsByCharacters) {
    // Tells whether a change applied to fresh defaults makes them unequal. The parameter is auto
    // so that each lambda can be passed directly.
    const auto differ = [](auto change) {
        Settings changed;
        change(changed);
        return !settings_eq(Settings{}, changed);
    };
    // 6.0 is already the default width, so assigning it must not count as a difference.
    EXPECT_FALSE(differ([](Settings& s) { s.width = 6.0f; }));
    EXPECT_TRUE(differ([](Settings& s) { s.hotkey_video.win = true; }));
    EXPECT_TRUE(differ([](Settings& s) { s.last_dir = fs::path(); }));  // present but empty is not absent

    Settings minus_zero;
    minus_zero.blur = -0.0f;
    Settings zero;
    zero.blur = 0.0f;
    EXPECT_TRUE(settings_eq(minus_zero, zero));

    Settings nan;
    nan.width = std::numeric_limits<float>::quiet_NaN();
    // NaN is unequal to itself, so even an exact copy differs from its original.
    EXPECT_FALSE(settings_eq(nan, settings_clone(nan)));

    Settings doubled;
    doubled.video_dir = fs::path("a//b");
    Settings single;
    single.video_dir = fs::path("a/b");
    // The == of fs::path compares element by element and would find "a//b" and "a/b" equal;
    // settings_eq looks at the characters and tells them apart.
    EXPECT_FALSE(settings_eq(doubled, single));
    EXPECT_TRUE(settings_eq(doubled, settings_clone(doubled)));
}

TEST(LocalTime, FieldsInRange) {
    const LocalTime now = local_time_now();
    // Relies on the clock of the machine that runs the test. The year is the full number, not an
    // offset from 1900.
    EXPECT_GE(now.year, 2024);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12);
    EXPECT_TRUE(now.day >= 1 && now.day <= 31);
    EXPECT_TRUE(now.hour >= 0 && now.hour <= 23);
    EXPECT_TRUE(now.minute >= 0 && now.minute <= 59);
    // 60 is allowed for a leap second.
    EXPECT_TRUE(now.second >= 0 && now.second <= 60);
    EXPECT_TRUE(now.millisecond >= 0 && now.millisecond <= 999);
}
