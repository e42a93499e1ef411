/*
 * Stores the picked language row in the settings and derives UI_LANG from it, going through the
 * Windows id only when the row names no language.
 */
#include "app/ui/language_menu.h"

#include <string>

#include "base/ui_lang.h"

const LanguageRow LANGUAGE_ROWS[3] = {
    {"Wie Windows", "Same as Windows", std::nullopt},
    {"Deutsch", "Deutsch", Lang::De},
    {"English", "English", Lang::En},
};

uint8_t ui_lang_for_windows_language(uint16_t language_id) { return choose_ui_lang(std::nullopt, language_id); }

void choose_language(App& app, const LanguageRow& row, uint16_t windows_language_id) {
    app.settings.lang = row.lang;
    UI_LANG.store(row.lang ? choose_ui_lang(row.lang, 0) : ui_lang_for_windows_language(windows_language_id));
    // The top bar measured its texts in the old language.
    app.bar_widths.clear();
}

// The callback is checked for presence on each call, so a host may leave it unset.
uint16_t windows_ui_language(const AppContext& ctx) {
    constexpr uint16_t ENGLISH_US = 0x0409;
    return ctx.host.user_ui_language ? ctx.host.user_ui_language() : ENGLISH_US;
}
