// The table of the editor's commands and the one road every menu row, button and shortcut takes to run them.
#include "app/commands.h"

#include <array>
#include <system_error>

#include "app/app.h"
#include "app/documents.h"
#include "app/key_codes.h"
#include "app/undo.h"
#include "app/window.h"
#include "history/history.h"
#include "winsys/folders_model.h"

namespace {

bool always(const App&) { return true; }
bool image_open(const App& app) { return app.document.has_value(); }
bool has_items(const App& app) { return app.document && !app.document->items.empty(); }
bool can_undo(const App& app) { return !app.undo_stack.empty(); }
bool can_redo(const App& app) { return !app.redo_stack.empty(); }

constexpr Chord ctrl(uint32_t key) { return Chord{key, true, false}; }
constexpr Chord ctrl_shift(uint32_t key) { return Chord{key, true, true}; }

constexpr std::array<CommandRow, 19> COMMANDS{{
    {Command::Screenshot, "Screenshot", "Screenshot", ctrl('N'), always},
    {Command::Scrolling, "Scrolling-Screenshot", "Scrolling screenshot", {}, always},
    {Command::Video, "Video aufnehmen", "Record video", {}, always},
    {Command::OpenImage, "Bild öffnen \u2026", "Open image \u2026", ctrl('O'), always},
    {Command::PasteAsItem, "Bild aus Zwischenablage einfügen   (Strg+V)", "Paste image from clipboard   (Ctrl+V)",
     ctrl('V'), image_open},
    {Command::PasteAsNew, "Zwischenablage als neuen Screenshot   (Strg+Umschalt+V)",
     "Clipboard as new screenshot   (Ctrl+Shift+V)", ctrl_shift('V'), always},
    {Command::BakeAll, "Alle Anmerkungen einbacken", "Bake in all annotations", {}, has_items},
    {Command::Copy, "Kopieren", "Copy", ctrl('C'), image_open},
    {Command::SaveAs, "Speichern unter \u2026", "Save as \u2026", ctrl('S'), image_open},
    {Command::HistoryFolder, "Verlaufsordner öffnen", "Open history folder", {}, always},
    {Command::VideoFolder, "Videoordner öffnen", "Open video folder", {}, always},
    {Command::Settings, "Einstellungen \u2026", "Settings \u2026", {}, always},
    {Command::About, "Über Lumiwren", "About Lumiwren", {}, always},
    {Command::Background, "In den Hintergrund", "Send to background", {}, always},
    {Command::Quit, "Beenden", "Quit", {}, always},
    {Command::Undo, "Rückgängig", "Undo", ctrl('Z'), can_undo},
    {Command::Redo, "Wiederholen", "Redo", ctrl('Y'), can_redo},
    // The toolbar shows these two only for a selection; the command itself passes over an id that is gone.
    {Command::DeleteSelected, "Ausgewählte Anmerkung löschen", "Delete selected annotation", {vk::DELETE_KEY}, always},
    {Command::BakeSelected, "Einbacken", "Bake in", ctrl('B'), always},
}};

}  // namespace

std::span<const CommandRow> command_rows() { return COMMANDS; }

const CommandRow& command_row(Command id) { return COMMANDS[static_cast<size_t>(id)]; }

bool command_enabled(const App& app, Command id) { return command_row(id).enabled(app); }

std::filesystem::path video_folder(const Settings& settings, const std::filesystem::path& default_video_dir) {
    return settings.video_dir ? *settings.video_dir : default_video_dir;
}

void open_folder(AppContext& ctx, const std::filesystem::path& folder, const std::filesystem::path& fallback) {
    std::error_code ignored;
    // Only an absolute folder is made: a relative one would land wherever the current folder happens to be.
    if (folder.is_absolute()) std::filesystem::create_directories(folder, ignored);
    const std::filesystem::path target = folder_to_open(folder, fallback);
    if (!target.empty() && ctx.host.shell_open) ctx.host.shell_open(target);
}

void open_settings_page(App& app, AppContext& ctx) {
    // Unknown reads as off, as at the start and when the tray opens the page: the switch is shown as it was read.
    app.autostart = ctx.host.autostart_present && ctx.host.autostart_present();
    app.print_key_snipping = ctx.host.print_screen_snipping_enabled && ctx.host.print_screen_snipping_enabled();
    app.settings_open = true;
}

void run_command(App& app, AppContext& ctx, Command id) {
    switch (id) {
        case Command::Screenshot: start_capture(app, ctx, TrayCommand::Screenshot); break;
        case Command::Scrolling: start_capture(app, ctx, TrayCommand::Scrolling); break;
        case Command::Video: start_capture(app, ctx, TrayCommand::ToggleVideo); break;
        case Command::OpenImage: open_image_dialog(app, ctx); break;
        case Command::PasteAsItem: paste_image_as_item(app, ctx); break;
        case Command::PasteAsNew: paste_as_new_screenshot(app, ctx); break;
        case Command::BakeAll: bake_items(app, ctx, std::nullopt); break;
        case Command::Copy: copy_to_clipboard(app, ctx); break;
        case Command::SaveAs: save_image_as(app, ctx); break;
        case Command::HistoryFolder: open_folder(ctx, history_dir(), history_dir()); break;
        case Command::VideoFolder: {
            const std::filesystem::path fallback =
                ctx.host.default_video_dir ? ctx.host.default_video_dir() : std::filesystem::path();
            open_folder(ctx, video_folder(app.settings, fallback), fallback);
            break;
        }
        case Command::Settings: open_settings_page(app, ctx); break;
        case Command::About: app.about_open = true; break;
        // Ends a text edit before persisting, so a typed text is part of what is written.
        case Command::Background: hide_to_tray(app, ctx); break;
        case Command::Quit: quit(app, ctx); break;
        case Command::Undo: undo_redo(app, ctx, true); break;
        case Command::Redo: undo_redo(app, ctx, false); break;
        case Command::DeleteSelected:
            if (app.selected) delete_item(app, ctx, *app.selected);
            break;
        case Command::BakeSelected:
            // A stale id (the item went by an undo or an edit elsewhere) must not reach the command.
            if (selected_item(app)) bake_items(app, ctx, app.selected);
            break;
    }
}
