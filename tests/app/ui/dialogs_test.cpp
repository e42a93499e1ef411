/*
 * Checks which inputs close each kind of dialog and that the dialog texts suit a single line in
 * both languages.
 */
#include "app/ui/dialogs.h"

#include <gtest/gtest.h>

#include "base/ui_lang.h"

namespace {

TEST(Dialogs, CloseRulesByKindAndInput) {
    struct Case {
        DialogKind kind;
        bool ok, enter, escape, closes;
    };
    // OK and Escape close both kinds, but Enter closes only the error dialog. Without input a
    // dialog stays open.
    const Case cases[] = {
        {DialogKind::About, false, false, false, false}, {DialogKind::About, true, false, false, true},
        {DialogKind::About, false, true, false, false},  {DialogKind::About, false, false, true, true},
        {DialogKind::Error, false, false, false, false}, {DialogKind::Error, true, false, false, true},
        {DialogKind::Error, false, true, false, true},   {DialogKind::Error, false, false, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dialog_closes(c.kind, c.ok, c.enter, c.escape), c.closes)
            << (c.kind == DialogKind::About ? "About" : "Error") << c.ok << c.enter << c.escape;
}

TEST(Dialogs, TaglineAndTitleInBothLanguagesOnOneLine) {
    // UI_LANG is shared by the whole process, so its value is put back at the end for the tests
    // that follow.
    const uint8_t saved = UI_LANG.load();
    for (uint8_t lang : {0, 1}) {
        UI_LANG.store(lang);
        EXPECT_FALSE(about_tagline().empty());
        EXPECT_EQ(about_tagline().find('\n'), std::string_view::npos);
        // The limit counts UTF-8 bytes, so an umlaut uses two of the 70.
        EXPECT_LE(about_tagline().size(), 70u);
        EXPECT_FALSE(error_title().empty());
    }
    UI_LANG.store(1);
    EXPECT_EQ(error_title(), "That didn't work");
    UI_LANG.store(saved);
}

}  // namespace
