// Stand-ins for commands and fonts other files of the editor define; removed when they join.
#include <imgui.h>

#include <algorithm>

#include "app/app.h"

ImFont* ui_font(FontFamily, float) { return ImGui::GetFont(); }
bool has_icon_glyph(ImWchar) { return false; }

void choose_tool(App& app, Tool tool) { app.tool = tool; }
void copy_to_clipboard(App&, AppContext&) {}
void save_image_as(App&, AppContext&) {}
void start_capture(App&, AppContext&, TrayCommand) {}
void crop_to_selection(App&, AppContext&) {}
void delete_item(App& app, AppContext&, uint64_t id) {
    // The snapshot has to come before the erase, or undo would bring back a list that already
    // lacks the item. Without a document push_undo does nothing, so it may stand before the check.
    push_undo(app);
    if (!app.document) return;
    std::erase_if(app.document->items, [id](const Item& item) { return item.id == id; });
    // Another item's selection survives; an empty selection does not compare equal to an id.
    if (app.selected == id) app.selected.reset();
}
// An undo step is recorded only when a document is open; the items and the image stay as they are.
void bake_items(App& app, AppContext&, std::optional<uint64_t>) {
    if (app.document) push_undo(app);
}
void undo_redo(App&, AppContext&, bool) {}

void push_undo(App& app) {
    if (!app.document) return;
    app.undo_stack.push_back(UndoState{app.document->items, app.document->image, app.document->canvas_margins});
    app.redo_stack.clear();
}

void mark_dirty(App& app, const AppContext& ctx) {
    if (!app.document) return;
    app.document->dirty = true;
    app.document->last_edit = ctx.now();
}
