// Stand-ins for the editor commands that are built on other branches, just enough for this branch to link and run
// its own tests and a visible capture. Removed when the branches are joined.
#include <algorithm>
#include <string>

#include "annotation/annotation_file.h"
#include "app/app.h"
#include "history/history.h"
#include "history/thumbnail.h"
#include "images/image_files.h"
#include "settings/ui_lang.h"

// Cuts the image into textures of at most 4096 pixels a side, row by row from the top left, with
// each rectangle in image pixels. A 5000 × 3000 image gives two tiles, 4096 and 904 wide and both
// 3000 high. An image with no width or height gives no tiles.
std::vector<ImageTile> upload_image_tiles(const AppContext& ctx, const RgbaBitmap& image, const std::string& name) {
    std::vector<ImageTile> tiles;
    constexpr uint32_t TILE = 4096;
    for (uint32_t y = 0; y < image.height; y += TILE) {
        for (uint32_t x = 0; x < image.width; x += TILE) {
            const uint32_t tw = std::min(image.width - x, TILE), th = std::min(image.height - y, TILE);
            RgbaBitmap part{tw, th, std::vector<uint8_t>(size_t{tw} * th * 4)};
            // Copies one tile row at a time, because the source rows are longer than the tile's.
            // For x = 4096, y = 0, row 1 of a 5000 wide image, the source offset is (5000 + 4096)
            // × 4 = 36384 bytes and the target offset 904 × 4 = 3616. The products are formed in
            // size_t so that large images do not overflow 32 bits.
            for (uint32_t row = 0; row < th; ++row)
                std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>((size_t{y + row} * image.width + x) * 4),
                            size_t{tw} * 4, part.pixels.begin() + static_cast<std::ptrdiff_t>(size_t{row} * tw * 4));
            ImageTile tile;
            // The tile's offset in the name keeps the textures of one image apart.
            tile.texture = ctx.upload_texture(name + "-" + std::to_string(x) + "-" + std::to_string(y), part);
            tile.rect = FRect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + tw),
                              static_cast<float>(y + th)};
            tiles.push_back(std::move(tile));
        }
    }
    return tiles;
}

void open_document(App& app, AppContext& ctx, std::optional<HistoryId> id, std::string title, SharedBitmap image,
                   std::vector<Item> items) {
    // The edit and the save concern the document still open, so both must come before it is
    // replaced.
    end_text_edit(app);
    save_current_item(app, ctx);
    Document doc;
    // Reads the title and the image, so it has to run before both are moved into the document.
    if (image) doc.tiles = upload_image_tiles(ctx, *image, title);
    doc.title = std::move(title);
    doc.items = std::move(items);
    doc.history_id = std::move(id);
    doc.image = std::move(image);
    app.document = std::move(doc);
    // Undo states and the selected id refer to the previous document's items and would be
    // meaningless for the new one.
    app.undo_stack.clear();
    app.redo_stack.clear();
    app.selected.reset();
    app.drag = DragState{};
    app.fit_request = true;
    app.pan = {0, 0};
}

void replace_base_image(App& app, AppContext& ctx, SharedBitmap image) {
    if (!app.document || !image) return;
    // Uploaded while the parameter still owns the bitmap; the items and the undo stack are not
    // touched, so a caller that wants an undo step pushes it first.
    app.document->tiles = upload_image_tiles(ctx, *image, app.document->title);
    app.document->image = std::move(image);
    app.document->image_changed = true;
    mark_dirty(app, ctx);
}

void open_image_file(App& app, AppContext& ctx, const std::filesystem::path& path) {
    Result<RgbaBitmap> image = load_image_file(path);
    if (!image.ok()) {
        // u8string gives char8_t text, so its bytes are copied one by one into a std::string to
        // keep the UTF-8 unchanged.
        const std::u8string shown = path.u8string();
        app.error_message =
            std::string(tr("Das Bild konnte nicht geöffnet werden:", "The image could not be opened:")) + "\n" +
            std::string(shown.begin(), shown.end()) + "\n\n" + image.error;
        return;
    }
    const std::u8string name = path.filename().u8string();
    open_document(app, ctx, std::nullopt, std::string(name.begin(), name.end()),
                  std::make_shared<const RgbaBitmap>(std::move(*image.value)), {});
    // Set after open_document, which puts a whole new Document in place and would discard an
    // earlier value.
    app.document->source_path = path;
}

void set_zoom_at(App& app, float zoom, std::optional<std::array<float, 2>>) {
    // A request for 40 ends at 32 and one for 0.01 at 0.05. Clearing the flag withdraws the fit
    // that open_document asks for.
    app.zoom = std::clamp(zoom, 0.05f, 32.0f);
    app.fit_request = false;
}

void open_history_item(App& app, AppContext& ctx, const HistoryId& id) {
    // Opening the entry already shown does nothing, which preserves its undo stack, selection and
    // unsaved changes.
    if (app.document && app.document->history_id == id) return;
    std::optional<RgbaBitmap> image = load_history_image(id);
    if (!image) {
        app.status = tr("Der Screenshot konnte nicht geladen werden.", "The screenshot could not be loaded.");
        return;
    }
    open_document(app, ctx, id, format_history_date(id), std::make_shared<const RgbaBitmap>(std::move(*image)),
                  load_item_list(id));
}

void add_recent_item(App& app, AppContext& ctx, const HistoryId& id, const SharedBitmap& image) {
    // A new id goes to the front; a known one keeps its place, and only its thumbnail is replaced.
    if (std::find(app.history_ids.begin(), app.history_ids.end(), id) == app.history_ids.end())
        app.history_ids.insert(app.history_ids.begin(), id);
    if (image) app.thumbnails[id] = ctx.upload_texture("thumb-" + id, make_thumbnail(*image));
}

void mark_dirty(App& app, const AppContext& ctx) {
    if (!app.document) return;
    app.document->dirty = true;
    app.document->last_edit = ctx.now();
}

void push_undo(App& app) {
    if (!app.document) return;
    // Captures the state as it is now, so callers must push before they change anything. A new
    // step also makes the redo states invalid, hence the clearing.
    app.undo_stack.push_back(UndoState{app.document->items, app.document->image, app.document->canvas_margins});
    app.redo_stack.clear();
}

void undo_redo(App&, AppContext&, bool) {}

void save_current_item(App& app, AppContext&) {
    if (app.document) app.document->dirty = false;
}
bool wait_for_entry_writes(App&, std::chrono::milliseconds) { return true; }
void collect_written_thumbnails(App&, AppContext&) {}

void paste_image_as_item(App&, AppContext&) {}
void paste_as_new_screenshot(App&, AppContext&) {}
void open_image_dialog(App&, AppContext&) {}
void crop_to_selection(App&, AppContext&) {}
void grow_canvas_to_images(App&, AppContext&) {}
void bake_items(App&, AppContext&, std::optional<uint64_t>) {}

void copy_to_clipboard(App& app, AppContext& ctx) {
    if (!app.document || !app.document->image || !ctx.host.copy_image_to_clipboard) return;
    SharedBitmap image = app.document->image;
    auto copy = ctx.host.copy_image_to_clipboard;
    // The task captures the shared bitmap and the host function by value, so it does not depend on
    // the document staying open while the copy runs.
    ctx.host.start_detached([image, copy] { (void)copy(*image); });
}

void delete_item(App& app, AppContext&, uint64_t id) {
    if (!app.document) return;
    // An unknown id removes nothing, yet the selection is cleared in either case.
    std::erase_if(app.document->items, [id](const Item& item) { return item.id == id; });
    app.selected.reset();
}
void end_text_edit(App& app) { app.editing.reset(); }
void save_image_as(App&, AppContext&) {}
void choose_tool(App& app, Tool tool) {
    end_text_edit(app);
    app.tool = tool;
    // Only Select keeps the selection; choosing another tool drops it.
    if (tool != Tool::Select) app.selected.reset();
}
