#pragma once
// The Language submenu: German, English, or the Windows user-interface language.
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/app.h"

struct LanguageRow {
    std::string_view german;
    std::string_view english;
    std::optional<Lang> lang;  // what the row stores; none: follow Windows
};
extern const LanguageRow LANGUAGE_ROWS[3];

// UI_LANG for a Windows UI language id: 0 (German) for every German variant, else 1.
uint8_t ui_lang_for_windows_language(uint16_t language_id);
// A click on a row: lang stored, UI_LANG switched, the top bar's measured widths forgotten. The Windows UI
// language id is used only by the automatic row.
void choose_language(App& app, const LanguageRow& row, uint16_t windows_language_id);
// The Windows UI language id through the host; English (0x0409) where the host has none.
uint16_t windows_ui_language(const AppContext& ctx);

// The three rows, inside the open submenu.
void language_menu(App& app, AppContext& ctx);
