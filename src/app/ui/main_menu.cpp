#include "app/ui/main_menu.h"

#include "settings/hotkey_names.h"
#include "base/ui_lang.h"

namespace {

constexpr std::string_view LANGUAGE_DE = "Sprache", LANGUAGE_EN = "Language";

}  // namespace

const MenuRow MENU_ROWS[MENU_ROW_COUNT] = {
    {"\uE722", Command::Screenshot, false, {}, {}},
    {"\uE8CB", Command::Scrolling, false, {}, {}},
    {"\uE714", Command::Video, true, {}, {}},
    {"\uE8E5", Command::OpenImage, false, {}, {}},
    {"\uE77F", Command::PasteAsItem, false, {}, {}},
    {"\uE77F", Command::PasteAsNew, false, {}, {}},
    {"\uE72E", Command::BakeAll, false,
     "Alle Anmerkungen fest ins Bild übernehmen – sie lassen sich danach nicht mehr verschieben (Rückgängig geht "
     "weiterhin)",
     "Merge all annotations into the image – they can no longer be moved afterwards (Undo still works)"},
    {"\uE8C8", Command::Copy, false, {}, {}},
    {"\uE74E", Command::SaveAs, false, {}, {}},
    {"\uE838", Command::HistoryFolder, false, {}, {}},
    {"\uE838", Command::VideoFolder, true, {}, {}},
    {"\uE713", Command::Settings, false, {}, {}},
    {"\uF2B7", std::nullopt, false, {}, {}},
    {"\uE946", Command::About, true, {}, {}},
    {"\uE70D", Command::Background, false, "Fenster schließen – Lumiwren bleibt im Tray aktiv",
     "Close the window – Lumiwren stays active in the tray"},
    {"\uE7E8", Command::Quit, false, {}, {}},
};

bool menu_row_enabled(const MenuRow& row, const App& app) { return !row.command || command_enabled(app, *row.command); }

std::pair<std::string_view, std::string_view> menu_row_names(const MenuRow& row) {
    if (!row.command) return {LANGUAGE_DE, LANGUAGE_EN};
    const CommandRow& command = command_row(*row.command);
    return {command.de, command.en};
}

std::string menu_row_text(const MenuRow& row, const Settings& settings) {
    const auto [german, english] = menu_row_names(row);
    const std::string_view text = tr(german, english);
    const Hotkey* hotkey = row.command == Command::Screenshot  ? &settings.hotkey_capture
                           : row.command == Command::Scrolling ? &settings.hotkey_scroll
                           : row.command == Command::Video     ? &settings.hotkey_video
                                                               : nullptr;
    if (!hotkey) return std::string(text);
    return std::string(text) + "   (" + hotkey_display_name(*hotkey) + ")";
}
