#include "winsys/save_dialog_model.h"

#include <gtest/gtest.h>

#include "settings/ui_lang.h"

namespace fs = std::filesystem;

TEST(SaveDialogModel, FiltersInOrderWithTheirPatterns) {
    std::vector<std::pair<std::string, std::string>> filters;
    for (const SaveFilter& filter : SAVE_FILTERS) filters.emplace_back(filter.name, filter_pattern(filter));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"PNG", "*.png"}, {"JPEG", "*.jpg;*.jpeg"}, {"BMP", "*.bmp"}, {"WebP", "*.webp"}};
    EXPECT_EQ(filters, expected);
}

TEST(SaveDialogModel, TitleFollowsUiLanguage) {
    // UI_LANG is shared by the whole process, so it is put back for later tests; EXPECT, unlike
    // ASSERT, goes on after a failure and so reaches that line.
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

TEST(SaveDialogModel, NameWithoutExtensionTakesTheChosenTypes) {
    struct Case {
        fs::path chosen;
        size_t type;  // index into SAVE_FILTERS
        fs::path saved;
    };
    const Case cases[] = {
        {"/d/Bericht", 0, "/d/Bericht.png"},
        {"/d/Bericht", 1, "/d/Bericht.jpg"},  // JPEG: its first extension
        {"/d/Bericht", 2, "/d/Bericht.bmp"},
        {"/d/Bericht", 3, "/d/Bericht.webp"},
        {"/d/Bericht", 9, "/d/Bericht.png"},      // a type the dialog should not have
        {"/d/Bild.JPG", 3, "/d/Bild.JPG"},        // a typed extension decides the format
        {"/d/Bericht 2.0", 1, "/d/Bericht 2.0"},  // extension "0": saving it fails with the format error
        {"/d/.png", 0, "/d/.png.png"},            // a leading dot starts no extension
        {"/d/a.b.png", 1, "/d/a.b.png"},
        {"/my.dir/Bericht", 2, "/my.dir/Bericht.bmp"},  // only the last component counts
    };
    for (const Case& c : cases) EXPECT_EQ(with_default_extension(c.chosen, c.type), c.saved) << c.chosen;
}
