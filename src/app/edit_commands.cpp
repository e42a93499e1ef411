// Copy to the clipboard and deleting an item.
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <utility>

#include "app/app.h"
#include "app/commands.h"
#include "app/document_rules.h"
#include "app/documents.h"
#include "app/undo.h"
#include "events/events.h"
#include "render/render_items.h"
#include "render/text.h"
#include "settings/ui_lang.h"

namespace {

// The short copy job: owns its image, touches no editor state and answers only through the event queue.
void clipboard_copy_job(const std::function<Result<>(const RgbaBitmap&)>& copy,
                        std::shared_ptr<const RgbaBitmap> image) noexcept {
    try {
        const Result<> result = copy ? copy(*image) : Result<>::failure("");
        image.reset();
        if (result.ok())
            send_event(event::Status{std::string(tr("In die Zwischenablage kopiert.", "Copied to the clipboard."))});
        else send_event(event::Error{result.error});
    } catch (const std::bad_alloc&) {
        send_event(event::Error{std::string(out_of_memory_text())});
    } catch (...) {
        // Nothing may leave a thread body; with the queue itself failing there is no one left to tell.
    }
}

}  // namespace

void copy_to_clipboard(App& app, AppContext& ctx) {
    end_text_edit(app);
    if (!app.document) return;
    std::shared_ptr<const RgbaBitmap> flattened;
    try {
        flattened = std::make_shared<const RgbaBitmap>(render_items(*app.document->image, app.document->items, 1.0f));
    } catch (const std::bad_alloc&) {
        app.status = out_of_memory_text();
        return;
    }
    // The job is handed over by value: the host runs it on its own thread after this frame may be long gone.
    auto copy = ctx.host.copy_image_to_clipboard;
    if (ctx.host.start_detached)
        ctx.host.start_detached([copy = std::move(copy), image = std::move(flattened)]() mutable {
            clipboard_copy_job(copy, std::move(image));
        });
    app.status = tr("Wird kopiert …", "Copying …");
}

void delete_item(App& app, AppContext& ctx, uint64_t id) {
    // A stale id (the item went with an undo) must not leave an Undo step that changes nothing.
    if (!app.document) return;
    Document& doc = *app.document;
    if (std::none_of(doc.items.begin(), doc.items.end(), [&](const Item& item) { return item.id == id; })) return;
    push_undo(app);
    std::erase_if(doc.items, [&](const Item& item) { return item.id == id; });
    doc.previews.erase(id);
    if (app.selected == id) app.selected.reset();
    if (app.editing == id) app.editing.reset();
    grow_canvas_to_images(app, ctx);
    mark_dirty(app, ctx);
}
