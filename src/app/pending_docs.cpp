// Stand-ins for functions another part of the editor defines, so this part links and runs on its own.
#include "app/app.h"

void push_undo(App& app) {
    if (!app.document) return;
    app.undo_stack.push_back(UndoState{app.document->items, app.document->image, app.document->canvas_margins});
    if (app.undo_stack.size() > UNDO_LIMIT) app.undo_stack.erase(app.undo_stack.begin());
    app.redo_stack.clear();
}

void save_current_item(App& app, AppContext&) {
    if (app.document) app.document->dirty = false;
}

void undo_redo(App&, AppContext&, bool) {}
bool wait_for_entry_writes(App&, std::chrono::milliseconds) { return true; }
void collect_written_thumbnails(App&, AppContext&) {}
