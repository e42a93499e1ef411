#include "app/undo.h"

#include <unordered_set>
#include <utility>

#include "app/app.h"
#include "app/documents.h"

size_t undo_bitmap_bytes(const App& app) {
    std::unordered_set<const RgbaBitmap*> seen;
    if (app.document) seen.insert(app.document->image.get());  // held by the document anyway
    size_t bytes = 0;
    for (const auto* stack : {&app.undo_stack, &app.redo_stack}) {
        for (const UndoState& state : *stack) {
            if (!state.image || !seen.insert(state.image.get()).second) continue;
            bytes += state.image->pixels.size();
        }
    }
    return bytes;
}

void trim_undo_to_budget(App& app, size_t budget_bytes) {
    // Oldest first: the bottom of the undo stack, then the far end of the redo stack; the newest undo step stays.
    while (undo_bitmap_bytes(app) > budget_bytes) {
        if (app.undo_stack.size() > 1) app.undo_stack.erase(app.undo_stack.begin());
        else if (!app.redo_stack.empty()) app.redo_stack.erase(app.redo_stack.begin());
        else break;
    }
}

void push_undo(App& app) {
    if (!app.document) return;
    const Document& doc = *app.document;
    // Kinds own their points and strings, so copying the list is the deep copy a snapshot needs.
    app.undo_stack.push_back(UndoState{doc.items, doc.image, doc.canvas_margins});
    if (app.undo_stack.size() > UNDO_LIMIT)
        app.undo_stack.erase(app.undo_stack.begin(), app.undo_stack.end() - UNDO_LIMIT);
    app.redo_stack.clear();
    trim_undo_to_budget(app);
}

void undo_redo(App& app, AppContext& ctx, bool undo) {
    end_text_edit(app);
    if (!app.document) return;
    std::vector<UndoState>& source = undo ? app.undo_stack : app.redo_stack;
    std::vector<UndoState>& target = undo ? app.redo_stack : app.undo_stack;
    if (source.empty()) return;
    UndoState snapshot = std::move(source.back());
    source.pop_back();

    Document& doc = *app.document;
    target.push_back(UndoState{std::move(doc.items), doc.image, doc.canvas_margins});
    doc.items = std::move(snapshot.items);
    doc.canvas_margins = snapshot.canvas_margins;
    // Identity, not pixels: an unchanged image keeps its tiles and previews.
    if (snapshot.image != doc.image) replace_base_image(app, ctx, std::move(snapshot.image));

    app.selected.reset();
    app.document->dirty = true;
    app.document->last_edit = ctx.now();
    trim_undo_to_budget(app);
}
