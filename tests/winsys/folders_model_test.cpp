#include "winsys/folders_model.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_folder.h"

namespace fs = std::filesystem;

TEST(DefaultFolders, FallBackFromKnownFolderToProfileToTemp) {
    struct Case {
        std::optional<fs::path> known, profile;
        fs::path pictures, videos;
    };
    const fs::path temp = "/tmp/t";
    const Case cases[] = {
        {fs::path("/k"), fs::path("/u"), "/k", fs::path("/k") / "Lumiwren"},
        // A known folder that reads as empty is as good as none.
        {fs::path(), fs::path("/u"), fs::path("/u") / "Pictures", fs::path("/u") / "Videos" / "Lumiwren"},
        {std::nullopt, fs::path("/u"), fs::path("/u") / "Pictures", fs::path("/u") / "Videos" / "Lumiwren"},
        // Without USERPROFILE the temporary folder itself, with no subfolder, for videos too.
        {std::nullopt, std::nullopt, temp, temp},
        {std::nullopt, fs::path(), temp, temp},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(picture_dir_from(c.known, c.profile, temp), c.pictures) << c.pictures;
        EXPECT_EQ(video_dir_from(c.known, c.profile, temp), c.videos) << c.videos;
    }
}

TEST(FolderToOpen, OnlyAnExistingAbsoluteFolderIsOpened) {
    TempFolder folder;
    fs::create_directories(folder / "Videos");
    std::ofstream(folder / "run.exe") << "MZ";
    const fs::path fallback = folder / "fallback";
    const std::pair<fs::path, fs::path> cases[] = {
        {folder / "Videos", folder / "Videos"},
        {folder / "run.exe", fallback},  // a file would be run or opened by its program
        {folder / "missing", fallback},
        {"https://example.invalid/", fallback},
        {"calc.exe", fallback},  // relative: the shell would search the program path
        {"", fallback},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(folder_to_open(input, fallback), expected) << input;
}
