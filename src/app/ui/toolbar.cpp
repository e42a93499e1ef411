/*
 * Draws the editor's right-hand buttons and runs the command of a clicked one in the same frame.
 * Icons and tooltips come from one table, while toolbar_enabled and toolbar_shows_item_buttons
 * decide from the app's state what is greyed out or left out. Undo and Redo run before the item
 * buttons are drawn, so the selection is looked at only after them.
 */
#include "app/ui/toolbar.h"

#include <array>

#include "app/commands.h"
#include "app/ui/options_bar.h"
#include "app/undo.h"
#include "settings/ui_lang.h"

namespace {

// toolbar_entry uses the button's numeric value as the index here, so the entries must stay in the
// order of the enum's values.
constexpr std::array<ToolbarEntry, 5> TOOLBAR_ENTRIES{{
    {ToolbarButton::Settings, "\uE713", "Einstellungen", "Settings"},
    {ToolbarButton::Redo, "\uE7A6", "Wiederholen (Strg+Y)", "Redo (Ctrl+Y)"},
    {ToolbarButton::Undo, "\uE7A7", "Rückgängig (Strg+Z)", "Undo (Ctrl+Z)"},
    {ToolbarButton::Delete, "\uE74D", "Ausgewählte Anmerkung löschen (Entf)", "Delete selected annotation (Del)"},
    {ToolbarButton::BakeIn, "\uE72E", "Einbacken – fest ins Bild übernehmen, nicht mehr verschiebbar (Strg+B)",
     "Bake in – merge into the image so it can no longer be moved (Ctrl+B)"},
}};

bool toolbar_button(Row& row, App& app, ToolbarButton button) {
    const ToolbarEntry& entry = toolbar_entry(button);
    // The buttons share the id "button"; the pushed number keeps their ImGui ids apart.
    ImGui::PushID(static_cast<int>(button));
    const bool clicked =
        icon_button(row, "button", entry.icon, tr(entry.tooltip_de, entry.tooltip_en), toolbar_enabled(app, button));
    ImGui::PopID();
    return clicked;
}

bool document_holds(const App& app, uint64_t id) {
    if (!app.document) return false;
    for (const Item& item : app.document->items)
        if (item.id == id) return true;
    return false;
}

}  // namespace

const ToolbarEntry& toolbar_entry(ToolbarButton button) { return TOOLBAR_ENTRIES[static_cast<size_t>(button)]; }

bool toolbar_enabled(const App& app, ToolbarButton button) {
    if (button == ToolbarButton::Redo) return !app.redo_stack.empty();
    if (button == ToolbarButton::Undo) return !app.undo_stack.empty();
    return true;
}

bool toolbar_shows_item_buttons(const App& app) { return app.tool != Tool::Crop && app.selected.has_value(); }

void editor_toolbar(Row& row, App& app, AppContext& ctx) {
    if (toolbar_button(row, app, ToolbarButton::Settings)) {
        // Both flags are read afresh each time the settings are opened; a callback that is not set
        // counts as false.
        app.autostart = ctx.host.autostart_present && ctx.host.autostart_present();
        app.print_key_snipping = ctx.host.print_screen_snipping_enabled && ctx.host.print_screen_snipping_enabled();
        app.settings_open = true;
    }
    add_separator(row);
    if (toolbar_button(row, app, ToolbarButton::Redo)) {
        forget_option_drag(app);
        undo_redo(app, ctx, false);
    }
    if (toolbar_button(row, app, ToolbarButton::Undo)) {
        forget_option_drag(app);
        undo_redo(app, ctx, true);
    }
    // After Undo and Redo: the pair sees the selection this frame's undo left.
    if (!toolbar_shows_item_buttons(app)) return;
    // The check above guarantees a value here. The copy keeps the id steady while the buttons are
    // drawn.
    const uint64_t id = *app.selected;
    // Both buttons are drawn before either command runs, so deleting the item cannot drop the
    // second button in mid-frame.
    const bool delete_clicked = toolbar_button(row, app, ToolbarButton::Delete);
    const bool bake_clicked = toolbar_button(row, app, ToolbarButton::BakeIn);
    // A stale id (the item went by an undo or an edit elsewhere) must not reach the commands.
    if (delete_clicked && document_holds(app, id)) delete_item(app, ctx, id);
    else if (bake_clicked && document_holds(app, id)) bake_items(app, ctx, id);
}
