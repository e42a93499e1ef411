/*
 * Checks how a Windows language id becomes the UI language, what applying a row of the language
 * menu changes, and where the id comes from. The choice test gives each case a fresh App, but
 * UI_LANG is shared by the whole process, so it is set anew for each case.
 */
#include "app/ui/language_menu.h"

#include <gtest/gtest.h>

#include "../app_fixture.h"
#include "support/lang_scope.h"

namespace {

TEST(LanguageMenu, EveryGermanVariantIsGermanAndEverythingElseEnglish) {
    // The low ten bits of a Windows language id hold the primary language: 0x0C07 & 0x3FF is 0x07,
    // German, but 0x0413 & 0x3FF is 0x13.
    const std::pair<uint16_t, uint8_t> cases[] = {
        {0x0407, 0}, {0x0807, 0}, {0x0C07, 0}, {0x1007, 0}, {0x1407, 0},
        {0x040C, 1}, {0x0409, 1}, {0x0809, 1}, {0x0000, 1}, {0x0413, 1},
    };
    for (const auto& [id, lang] : cases) EXPECT_EQ(ui_lang_for_windows_language(id), lang) << std::hex << id;
}

TEST(LanguageMenu, ChoiceStoresLangSwitchesTheLanguageAndForgetsBarWidths) {
    LangScope restore(1);
    struct Case {
        size_t row;
        uint16_t windows;
        std::optional<Lang> stored;
        uint8_t ui_lang;
    };
    // Row 0 stores no language and follows Windows; rows 1 and 2 override an opposite Windows
    // language.
    const Case cases[] = {
        {0, 0x0807, std::nullopt, 0},
        {0, 0x040C, std::nullopt, 1},
        {1, 0x0409, Lang::De, 0},
        {2, 0x0407, Lang::En, 1},
    };
    for (const Case& c : cases) {
        App app;
        app.settings.lang = Lang::En;
        app.bar_widths[{0, 0}] = 500;
        // Starts from the opposite language, so a choice that switched nothing would fail.
        UI_LANG.store(c.ui_lang == 0 ? 1 : 0);
        choose_language(app, LANGUAGE_ROWS[c.row], c.windows);
        EXPECT_EQ(app.settings.lang, c.stored) << c.row;
        EXPECT_EQ(UI_LANG.load(), c.ui_lang) << c.row;
        EXPECT_TRUE(app.bar_widths.empty()) << c.row;
    }
}

TEST(LanguageMenu, RowsAndTheWindowsLanguageThroughTheHost) {
    for (const LanguageRow& row : LANGUAGE_ROWS) {
        EXPECT_FALSE(row.german.empty());
        EXPECT_FALSE(row.english.empty());
    }
    EXPECT_EQ(LANGUAGE_ROWS[1].german, "Deutsch");
    EXPECT_EQ(LANGUAGE_ROWS[2].german, "English");
    FakeSystem sys;
    AppContext ctx = fake_context(sys);
    // With no callback the id falls back to 0x0409, US English.
    ctx.host.user_ui_language = nullptr;
    EXPECT_EQ(windows_ui_language(ctx), 0x0409);
    ctx.host.user_ui_language = [] { return uint16_t{0x0C07}; };
    EXPECT_EQ(windows_ui_language(ctx), 0x0C07);
}

}  // namespace
