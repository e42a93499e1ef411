#include "winsys/save_dialog_model.h"

#include <gtest/gtest.h>

#include "base/ui_lang.h"

namespace fs = std::filesystem;

TEST(SaveDialogModel, FiltersInOrderWithTheirPatterns) {
    std::vector<std::pair<std::string, std::string>> filters;
    for (const SaveFilter& filter : SAVE_FILTERS) filters.emplace_back(filter.name, filter_pattern(filter));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"PNG", "*.png"}, {"JPEG", "*.jpg;*.jpeg"}, {"BMP", "*.bmp"}, {"WebP", "*.webp"}};
    EXPECT_EQ(filters, expected);
}

TEST(SaveDialogModel, TitleFollowsUiLanguage) {
    const uint8_t before = UI_LANG;
    UI_LANG = 0;
    EXPECT_EQ(save_dialog_title(), "Screenshot speichern");
    UI_LANG = 1;
    EXPECT_EQ(save_dialog_title(), "Save screenshot");
    UI_LANG = before;
}

TEST(SaveDialogModel, ProposesNameAsPng) {
    EXPECT_EQ(proposed_file_name("Screenshot 2025-03-14 093005"), "Screenshot 2025-03-14 093005.png");
}

TEST(SaveDialogModel, StartsInGivenFolderElsePictures) {
    EXPECT_EQ(dialog_start_folder(fs::path("/last"), "/pictures"), fs::path("/last"));
    EXPECT_EQ(dialog_start_folder(std::nullopt, "/pictures"), fs::path("/pictures"));
    // An empty start folder stays empty: the dialog picks its own.
    EXPECT_EQ(dialog_start_folder(fs::path(), "/pictures"), fs::path());
}

TEST(SaveDialogModel, NameWithoutExtensionBecomesPng) {
    const std::pair<fs::path, fs::path> cases[] = {
        {"/d/Bericht", "/d/Bericht.png"},
        {"/d/Bild.JPG", "/d/Bild.JPG"},
        {"/d/Bericht 2.0", "/d/Bericht 2.0"},  // extension "0": saving it fails with the format error
        {"/d/.png", "/d/.png.png"},            // a leading dot starts no extension
        {"/d/a.b.png", "/d/a.b.png"},
        {"/my.dir/Bericht", "/my.dir/Bericht.png"},  // only the last component counts
    };
    for (const auto& [chosen, saved] : cases) EXPECT_EQ(with_default_extension(chosen), saved) << chosen;
}
