#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "settings/settings.h"
#include "settings/settings_file.h"
#include "settings/system.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

Settings welcomed() {
    Settings settings;
    settings.welcomed = true;
    return settings;
}

}  // namespace

TEST(SettingsLoad, MissingFileGivesDefaultsAndCreatesNothing) {
    TempFolder folder;
    EXPECT_TRUE(settings_eq(load_settings_file(folder / "Lumiwren" / "settings.json"), Settings{}));
    EXPECT_FALSE(fs::exists(folder / "Lumiwren"));
}

TEST(SettingsLoad, OneWrongValueGivesAllDefaults) {
    TempFolder folder;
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
    EXPECT_EQ(read_text(dir / "settings.json"), serialize_settings(welcomed()).value());
    EXPECT_FALSE(fs::exists(dir / "settings.tmp"));
}

TEST(SettingsSave, SameValueTwiceWritesOnce) {
    TempFolder folder;
    Settings current;
    EXPECT_TRUE(replace_and_save_settings(current, welcomed(), folder.path));
    fs::remove(folder / "settings.json");
    EXPECT_FALSE(replace_and_save_settings(current, welcomed(), folder.path));
    EXPECT_FALSE(fs::exists(folder / "settings.json"));
}

TEST(SettingsSave, UnwritableTemporaryLeavesFileAndKeepsNewValue) {
    TempFolder folder;
    write_text(folder / "settings.json", "old");
    fs::create_directory(folder / "settings.tmp");  // a folder in its place cannot be opened for writing
    Settings current;
    replace_and_save_settings(current, welcomed(), folder.path);
    EXPECT_TRUE(current.welcomed);
    EXPECT_EQ(read_text(folder / "settings.json"), "old");

    // The failed write is not repeated by saving the same value again.
    fs::remove(folder / "settings.tmp");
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
    EXPECT_EQ(read_text(folder / "settings.tmp"), serialize_settings(welcomed()).value());
}

TEST(SettingsSave, PathWithoutUtf8FormWritesNothing) {
    TempFolder folder;
    Settings next;
    if constexpr (sizeof(fs::path::value_type) == 2)
        next.last_dir = fs::path(std::wstring{L'C', L':', L'\\', wchar_t(0xDC00)});
    else
        next.last_dir = fs::path(std::string("/tmp/\xff"));
    Settings current;
    EXPECT_TRUE(replace_and_save_settings(current, next, folder / "Lumiwren"));
    EXPECT_TRUE(settings_eq(current, next));
    EXPECT_FALSE(fs::exists(folder / "Lumiwren" / "settings.tmp"));
    EXPECT_FALSE(fs::exists(folder / "Lumiwren" / "settings.json"));
}

TEST(SettingsDir, AppDataOrTemporaryFolder) {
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
    const auto differ = [](auto change) {
        Settings changed;
        change(changed);
        return !settings_eq(Settings{}, changed);
    };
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
    EXPECT_FALSE(settings_eq(nan, settings_clone(nan)));

    Settings doubled;
    doubled.video_dir = fs::path("a//b");
    Settings single;
    single.video_dir = fs::path("a/b");
    EXPECT_FALSE(settings_eq(doubled, single));
    EXPECT_TRUE(settings_eq(doubled, settings_clone(doubled)));
}

TEST(LocalTime, FieldsInRange) {
    const LocalTime now = local_time_now();
    EXPECT_GE(now.year, 2024);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12);
    EXPECT_TRUE(now.day >= 1 && now.day <= 31);
    EXPECT_TRUE(now.hour >= 0 && now.hour <= 23);
    EXPECT_TRUE(now.minute >= 0 && now.minute <= 59);
    EXPECT_TRUE(now.second >= 0 && now.second <= 60);
    EXPECT_TRUE(now.millisecond >= 0 && now.millisecond <= 999);
}
