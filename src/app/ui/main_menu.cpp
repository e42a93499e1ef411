/*
 * Holds the drop-down's row table and everything its rows do once picked. The table drives both
 * halves: drawing asks menu_row_enabled and menu_row_text about each row, and the picked row's
 * action goes to run_menu_action, which forwards it to a command, opens a folder or sets a flag in
 * App for a page to open. Calls into the system go through optional host callbacks, so each one
 * used here is tested before it is called.
 */
#include "app/ui/main_menu.h"

#include <system_error>

#include "app/commands.h"
#include "app/window.h"
#include "history/history.h"
#include "settings/hotkey_names.h"
#include "settings/ui_lang.h"
#include "winsys/folders_model.h"

// Table order is display order, except that main_menu draws Copy and SaveAs together when it
// reaches Copy. That helper picks its rows by MenuEnable::ImageOpen, leaving out PasteAsItem, so
// another ImageOpen row would appear there and again in the main loop unless one of the two skips
// it. The action's number forms the ImGui id, so no two rows may share an action.
const MenuRow MENU_ROWS[MENU_ROW_COUNT] = {
    {"\uE722", "Screenshot", "Screenshot", MenuEnable::Always, MenuAction::Screenshot, false, {}, {}},
    {"\uE8CB",
     "Scrolling-Screenshot",
     "Scrolling screenshot",
     MenuEnable::Always,
     MenuAction::Scrolling,
     false,
     {},
     {}},
    {"\uE714", "Video aufnehmen", "Record video", MenuEnable::Always, MenuAction::Video, true, {}, {}},
    {"\uE8E5", "Bild öffnen \u2026", "Open image \u2026", MenuEnable::Always, MenuAction::OpenImage, false, {}, {}},
    {"\uE77F",
     "Bild aus Zwischenablage einfügen   (Strg+V)",
     "Paste image from clipboard   (Ctrl+V)",
     MenuEnable::ImageOpen,
     MenuAction::PasteAsItem,
     false,
     {},
     {}},
    {"\uE77F",
     "Zwischenablage als neuen Screenshot   (Strg+Umschalt+V)",
     "Clipboard as new screenshot   (Ctrl+Shift+V)",
     MenuEnable::Always,
     MenuAction::PasteAsNew,
     false,
     {},
     {}},
    {"\uE72E", "Alle Anmerkungen einbacken", "Bake in all annotations", MenuEnable::HasItems, MenuAction::BakeAll,
     false,
     "Alle Anmerkungen fest ins Bild übernehmen – sie lassen sich danach nicht mehr verschieben (Rückgängig geht "
     "weiterhin)",
     "Merge all annotations into the image – they can no longer be moved afterwards (Undo still works)"},
    {"\uE8C8", "Kopieren", "Copy", MenuEnable::ImageOpen, MenuAction::Copy, false, {}, {}},
    {"\uE74E", "Speichern unter \u2026", "Save as \u2026", MenuEnable::ImageOpen, MenuAction::SaveAs, false, {}, {}},
    {"\uE838",
     "Verlaufsordner öffnen",
     "Open history folder",
     MenuEnable::Always,
     MenuAction::HistoryFolder,
     false,
     {},
     {}},
    {"\uE838", "Videoordner öffnen", "Open video folder", MenuEnable::Always, MenuAction::VideoFolder, true, {}, {}},
    {"\uE713", "Einstellungen \u2026", "Settings \u2026", MenuEnable::Always, MenuAction::Settings, false, {}, {}},
    {"\uF2B7", "Sprache", "Language", MenuEnable::Always, MenuAction::Language, false, {}, {}},
    {"\uE946", "Über Lumiwren", "About Lumiwren", MenuEnable::Always, MenuAction::About, true, {}, {}},
    {"\uE70D", "In den Hintergrund", "Send to background", MenuEnable::Always, MenuAction::Background, false,
     "Fenster schließen – Lumiwren bleibt im Tray aktiv", "Close the window – Lumiwren stays active in the tray"},
    {"\uE7E8", "Beenden", "Quit", MenuEnable::Always, MenuAction::Quit, false, {}, {}},
};

bool menu_row_enabled(const MenuRow& row, const App& app) {
    switch (row.enable) {
        case MenuEnable::Always: return true;
        case MenuEnable::ImageOpen: return app.document.has_value();
        case MenuEnable::HasItems: return app.document && !app.document->items.empty();
    }
    // Reached only by a value outside the named cases; such a row counts as enabled.
    return true;
}

std::string menu_row_text(const MenuRow& row, const Settings& settings) {
    const std::string_view text = tr(row.german, row.english);
    // Points into settings rather than copying, so the label follows a changed hotkey the next
    // time it is built. Null marks a row without a hotkey.
    const Hotkey* hotkey = row.action == MenuAction::Screenshot  ? &settings.hotkey_capture
                           : row.action == MenuAction::Scrolling ? &settings.hotkey_scroll
                           : row.action == MenuAction::Video     ? &settings.hotkey_video
                                                                 : nullptr;
    if (!hotkey) return std::string(text);
    return std::string(text) + "   (" + hotkey_display_name(*hotkey) + ")";
}

// A configured folder wins over the default without a check that it exists; open_folder deals with
// that.
std::filesystem::path menu_video_folder(const Settings& settings, const std::filesystem::path& default_video_dir) {
    return settings.video_dir ? *settings.video_dir : default_video_dir;
}

void open_folder(AppContext& ctx, const std::filesystem::path& folder, const std::filesystem::path& fallback) {
    std::error_code ignored;
    // Only an absolute folder is made: a relative one would land wherever the current folder happens to be.
    if (folder.is_absolute()) std::filesystem::create_directories(folder, ignored);
    // A failed creation is not reported; the choice between the two paths is left to
    // folder_to_open, and an empty result opens nothing.
    const std::filesystem::path target = folder_to_open(folder, fallback);
    if (!target.empty() && ctx.host.shell_open) ctx.host.shell_open(target);
}

// Takes a fresh reading of the system state before the page shows, since either value can change
// outside the program.
void open_settings_page(App& app, AppContext& ctx) {
    app.autostart = ctx.host.autostart_present && ctx.host.autostart_present();
    // The defaults differ: without its callback autostart reads as off, while the snipping key
    // reads as on.
    app.print_key_snipping = !ctx.host.print_screen_snipping_enabled || ctx.host.print_screen_snipping_enabled();
    app.settings_open = true;
}

void run_menu_action(App& app, AppContext& ctx, MenuAction action) {
    switch (action) {
        case MenuAction::Screenshot: start_capture(app, ctx, TrayCommand::Screenshot); break;
        case MenuAction::Scrolling: start_capture(app, ctx, TrayCommand::Scrolling); break;
        case MenuAction::Video: start_capture(app, ctx, TrayCommand::ToggleVideo); break;
        case MenuAction::OpenImage: open_image_dialog(app, ctx); break;
        case MenuAction::PasteAsItem: paste_image_as_item(app, ctx); break;
        case MenuAction::PasteAsNew: paste_as_new_screenshot(app, ctx); break;
        case MenuAction::BakeAll: bake_items(app, ctx, std::nullopt); break;
        case MenuAction::Copy: copy_to_clipboard(app, ctx); break;
        case MenuAction::SaveAs: save_image_as(app, ctx); break;
        // The history folder has no second choice, so it serves as its own fallback.
        case MenuAction::HistoryFolder: open_folder(ctx, history_dir(), history_dir()); break;
        case MenuAction::VideoFolder: {
            // Without the callback the fallback is an empty path, which is not absolute, so
            // open_folder creates nothing for it.
            const std::filesystem::path fallback =
                ctx.host.default_video_dir ? ctx.host.default_video_dir() : std::filesystem::path();
            open_folder(ctx, menu_video_folder(app.settings, fallback), fallback);
            break;
        }
        case MenuAction::Settings: open_settings_page(app, ctx); break;
        // Nothing to run: the submenu's rows call choose_language themselves, and main_menu never
        // returns this action.
        case MenuAction::Language: break;
        case MenuAction::About: app.about_open = true; break;
        // Ends a text edit before persisting, so a typed text is part of what is written.
        case MenuAction::Background: hide_to_tray(app, ctx); break;
        case MenuAction::Quit: quit(app, ctx); break;
    }
}
