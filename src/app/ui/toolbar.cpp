#include "app/ui/toolbar.h"

#include <algorithm>
#include <array>

#include "base/ui_lang.h"

namespace {

constexpr std::array<ToolbarEntry, 5> TOOLBAR_ENTRIES{{
    {Command::Settings, "\uE713", "Einstellungen", "Settings"},
    {Command::Redo, "\uE7A6", "Wiederholen (Strg+Y)", "Redo (Ctrl+Y)"},
    {Command::Undo, "\uE7A7", "Rückgängig (Strg+Z)", "Undo (Ctrl+Z)"},
    {Command::DeleteSelected, "\uE74D", "Ausgewählte Anmerkung löschen (Entf)", "Delete selected annotation (Del)"},
    {Command::BakeSelected, "\uE72E", "Einbacken – fest ins Bild übernehmen, nicht mehr verschiebbar (Strg+B)",
     "Bake in – merge into the image so it can no longer be moved (Ctrl+B)"},
}};

// Draws the command's button and runs the command when it was clicked.
void toolbar_button(Row& row, App& app, AppContext& ctx, Command command) {
    const ToolbarEntry& entry = toolbar_entry(command);
    ImGui::PushID(static_cast<int>(command));
    const bool clicked =
        icon_button(row, "button", entry.icon, tr(entry.tooltip_de, entry.tooltip_en), toolbar_enabled(app, command));
    ImGui::PopID();
    if (clicked) run_command(app, ctx, command);
}

}  // namespace

const ToolbarEntry& toolbar_entry(Command command) {
    const auto found = std::find_if(TOOLBAR_ENTRIES.begin(), TOOLBAR_ENTRIES.end(),
                                    [&](const ToolbarEntry& entry) { return entry.command == command; });
    return found != TOOLBAR_ENTRIES.end() ? *found : TOOLBAR_ENTRIES.front();
}

bool toolbar_enabled(const App& app, Command command) { return command_enabled(app, command); }

bool toolbar_shows_item_buttons(const App& app) { return app.tool != Tool::Crop && app.selected.has_value(); }

void editor_toolbar(Row& row, App& app, AppContext& ctx) {
    toolbar_button(row, app, ctx, Command::Settings);
    add_separator(row);
    toolbar_button(row, app, ctx, Command::Redo);
    toolbar_button(row, app, ctx, Command::Undo);
    // After Undo and Redo: the pair sees the selection this frame's undo left.
    if (!toolbar_shows_item_buttons(app)) return;
    toolbar_button(row, app, ctx, Command::DeleteSelected);
    toolbar_button(row, app, ctx, Command::BakeSelected);
}
