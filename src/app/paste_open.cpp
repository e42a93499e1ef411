// Images from outside: the clipboard as a pasted picture or a new screenshot, and a file by dialog.
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "app/app.h"
#include "app/commands.h"
#include "app/document_rules.h"
#include "app/documents.h"
#include "app/undo.h"
#include "history/history.h"
#include "images/stored_images.h"
#include "settings/ui_lang.h"

void paste_image_as_item(App& app, AppContext& ctx) {
    if (!app.document) {
        paste_as_new_screenshot(app, ctx);
        return;
    }
    std::optional<RgbaBitmap> clip = ctx.host.read_clipboard_image ? ctx.host.read_clipboard_image() : std::nullopt;
    if (!clip) {
        app.status = tr("In der Zwischenablage ist kein Bild.", "There is no image on the clipboard.");
        return;
    }
    // The size is read before the bitmap is moved into shared ownership below.
    const float picture_w = static_cast<float>(clip->width), picture_h = static_cast<float>(clip->height);
    SharedBitmap picture;
    try {
        picture = std::make_shared<const RgbaBitmap>(std::move(*clip));
    } catch (const std::bad_alloc&) {
        app.status = out_of_memory_text();
        return;
    }
    const RgbaBitmap& base = *app.document->image;
    const float image_w = static_cast<float>(base.width), image_h = static_cast<float>(base.height);
    const std::array<float, 2> centre =
        view_centre_in_image(app.canvas_rect, app.zoom / PIXELS_PER_POINT, app.pan, image_w, image_h);
    std::string src = store_image(std::move(picture));

    // The steps that can give up lie above, so a failed paste leaves the text edit, the undo stack
    // and the selection as they were. The undo state must be pushed before the item is added, so
    // that it holds the list without the picture.
    end_text_edit(app);
    push_undo(app);
    // The crop starts as the whole picture in its own pixels, while paste_rect decides place and
    // size on the image. Colour and width are zero because painting an image reads neither.
    Item item = new_item(Image{paste_rect(image_w, image_h, picture_w, picture_h, centre), std::move(src),
                               Box{0.0f, 0.0f, picture_w, picture_h}},
                         Color{0, 0, 0, 0}, 0.0f);
    // Kept for the selection, as the item is moved into the list next.
    const uint64_t id = item.id;
    app.document->items.push_back(std::move(item));
    end_text_edit(app);
    app.tool = Tool::Select;
    app.crop_frame.reset();
    app.selected = id;
    mark_dirty(app, ctx);
    app.status = tr("Bild eingefügt – Ecken ändern die Größe, Kantenmitten schneiden zu.",
                    "Image pasted – corners resize, edge centres crop.");
}

void paste_as_new_screenshot(App& app, AppContext& ctx) {
    std::optional<RgbaBitmap> clip = ctx.host.read_clipboard_image ? ctx.host.read_clipboard_image() : std::nullopt;
    // Ends silently, unlike paste_image_as_item, which reports an empty clipboard in the status.
    if (!clip) return;
    SharedBitmap image;
    try {
        image = std::make_shared<const RgbaBitmap>(std::move(*clip));
    } catch (const std::bad_alloc&) {
        app.status = out_of_memory_text();
        return;
    }
    // One id ties together the history entry, the recent list and the opened document.
    const HistoryId id = new_history_id();
    // A failed write still opens the picture: it is on screen and can be saved or copied from there.
    (void)save_history_entry(id, *image, app.settings.history_max);
    // Must come before open_document, which takes over the image pointer.
    add_recent_item(app, ctx, id, image);
    open_document(app, ctx, id, format_history_date(id), std::move(image), {});
}

void open_image_dialog(App& app, AppContext& ctx) {
    if (!ctx.host.open_file_dialog) return;
    const std::optional<std::filesystem::path> path =
        ctx.host.open_file_dialog(tr("Bild öffnen", "Open image"), tr("Bilder", "Images"),
                                  {"png", "jpg", "jpeg", "bmp", "gif", "webp"}, app.settings.last_dir);
    if (!path) return;
    // Remembered before the file is loaded, so a picture that cannot be opened still updates the
    // folder. A bare file name clears it.
    if (path->has_parent_path()) app.settings.last_dir = path->parent_path();
    else app.settings.last_dir.reset();
    open_image_file(app, ctx, *path);
}
