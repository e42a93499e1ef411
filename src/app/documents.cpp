// Opening, replacing and zooming the document, the end of typing into it, and the strip of recent screenshots.
#include "app/documents.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <utility>

#include "annotation/annotation_file.h"
#include "app/app.h"
#include "app/document_rules.h"
#include "app/persist.h"
#include "history/history.h"
#include "history/thumbnail.h"
#include "images/image_files.h"
#include "render/text.h"
#include "settings/ui_lang.h"

namespace {

// Longest side of one texture tile, in image pixels. An image 10000 wide is cut into columns of
// 4096, 4096 and 1808.
inline constexpr uint32_t TILE_SIDE = 4096;

// ctx.upload_texture takes a whole bitmap; a tile is uploaded straight from its place in the image instead.
OwnedTexture upload_pixels(const AppContext& ctx, const std::string& name, uint32_t width, uint32_t height,
                           const uint8_t* rgba) {
    // Without an upload function the tile still gets its entry and rectangle, just with an empty
    // texture.
    if (!ctx.textures.upload || width == 0 || height == 0) return {};
    return OwnedTexture(ctx.textures.upload(name, width, height, rgba, false), &ctx.textures);
}

FRect whole_image(const RgbaBitmap& image) {
    return {0.0f, 0.0f, static_cast<float>(image.width), static_cast<float>(image.height)};
}

bool same_items(const std::vector<Item>& a, const std::vector<Item>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Item& x, const Item& y) {
        return x.id == y.id && x.width == y.width && kind_eq(x.kind, y.kind) && x.color == y.color;
    });
}

}  // namespace

// Cuts the image into tiles row by row and pairs each texture with the rectangle it covers in
// image pixels. The edge tiles are smaller, so the rectangles cover the image without overlap.
std::vector<ImageTile> upload_image_tiles(const AppContext& ctx, const RgbaBitmap& image, const std::string& name) {
    std::vector<ImageTile> tiles;
    // A buffer shorter than four bytes per pixel would be read past its end below, so it yields no
    // tiles. Widening to 64 bits first keeps the product from wrapping.
    if (image.pixels.size() < uint64_t{image.width} * image.height * 4) return tiles;
    std::vector<uint8_t> block;  // one buffer for every tile that is not a run of whole rows
    for (uint32_t y = 0; y < image.height; y += TILE_SIDE) {
        const uint32_t th = std::min(image.height - y, TILE_SIDE);
        for (uint32_t x = 0; x < image.width; x += TILE_SIDE) {
            const uint32_t tw = std::min(image.width - x, TILE_SIDE);
            const uint8_t* source = image.pixels.data() + (uint64_t{y} * image.width + x) * 4;
            const uint8_t* pixels = source;
            // A tile as wide as the image is its rows as they lie in memory: no copy (a tall scrolling capture).
            if (tw != image.width) {
                try {
                    // The buffer is reused, so the upload function must be done with the pixels
                    // when it returns: the next tile overwrites them.
                    block.resize(uint64_t{tw} * th * 4);
                } catch (const std::bad_alloc&) {
                    return tiles;  // the rest of the image stays unshown rather than ending the process
                }
                // Source rows lie image.width * 4 bytes apart, while the block packs them tw * 4
                // bytes apart, as the upload expects for a bitmap tw wide.
                for (uint32_t row = 0; row < th; ++row)
                    std::copy_n(source + uint64_t{row} * image.width * 4, uint64_t{tw} * 4,
                                block.data() + uint64_t{row} * tw * 4);
                pixels = block.data();
            }
            const std::string tile_name = name + "-" + std::to_string(x) + "-" + std::to_string(y);
            tiles.push_back({upload_pixels(ctx, tile_name, tw, th, pixels),
                             FRect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + tw),
                                   static_cast<float>(y + th)}});
        }
    }
    return tiles;
}

void open_document(App& app, AppContext& ctx, std::optional<HistoryId> id, std::string title, SharedBitmap image,
                   std::vector<Item> items) {
    if (!image) return;
    // Typing ends before the old document is persisted, so a text typed into a clean document is written too.
    end_text_edit(app);
    save_current_item(app, ctx);
    std::vector<ImageTile> tiles = upload_image_tiles(ctx, *image, title);
    Document& doc = app.document.emplace();
    doc.title_is_date = id && title == format_history_date(*id);
    doc.title = std::move(title);
    doc.tiles = std::move(tiles);
    doc.items = std::move(items);
    doc.history_id = std::move(id);
    doc.image = std::move(image);
    if (app.tool == Tool::Crop) app.crop_frame = whole_image(*doc.image);
    else app.crop_frame.reset();
    app.undo_stack.clear();
    app.redo_stack.clear();
    app.selected.reset();
    app.drag = DragState{};
    fit_to_window(app);
    // What the status told was about the document that was open ("Cropped to …"), not about this one.
    app.status.clear();
    // At once, not with the next frame: a capture worker may prune in between.
    note_entry_open_in_editor(app);
}

std::string document_title(const Document& doc) {
    if (doc.title_is_date && doc.history_id) return format_history_date(*doc.history_id);
    return doc.title;
}

// Exchanges only the picture under the items. The items, undo stacks, zoom and pan stay as they
// are, so a caller whose new image shifts the content has to move the items itself.
void replace_base_image(App& app, AppContext& ctx, SharedBitmap image) {
    if (!app.document || !image) return;
    Document& doc = *app.document;
    doc.tiles = upload_image_tiles(ctx, *image, doc.title);
    doc.image = std::move(image);
    doc.previews.clear();
    doc.image_changed = true;
    if (app.tool == Tool::Crop) app.crop_frame = whole_image(*doc.image);
    mark_dirty(app, ctx);
}

void open_image_file(App& app, AppContext& ctx, const std::filesystem::path& path) {
    // Starts as a failure so that there is a valid result to read whichever way the try block
    // ends.
    Result<RgbaBitmap> decoded = Result<RgbaBitmap>::failure({});
    SharedBitmap image;
    try {
        decoded = load_image_file(path);
        if (decoded.ok()) image = std::make_shared<const RgbaBitmap>(std::move(*decoded.value));
    } catch (const std::bad_alloc&) {
        decoded = Result<RgbaBitmap>::failure(std::string(out_of_memory_text()));
    }
    // A decoding failure and a lack of memory both end here with a null image; the open document
    // is left alone.
    if (!image) {
        app.error_message =
            std::string(tr("Das Bild konnte nicht geöffnet werden:", "The image could not be opened:")) + "\n" +
            path_text(path) + "\n\n" + decoded.error;
        return;
    }
    open_document(app, ctx, std::nullopt, path.has_filename() ? path_text(path.filename()) : std::string(),
                  std::move(image), {});
    // Set only after open_document, which builds a fresh Document without a source path. The image
    // is known to be non-null here, so a document exists.
    app.document->source_path = path;
}

// Changes the zoom while the image point under the anchor, or under the canvas centre, stays put.
// Say the canvas runs from 0 to 100, the image is 400 wide, p is 1, zoom 0.5 and pan 30: the image
// starts at -30 and the point under 50 is 160. At zoom 1 the pan becomes 160 - 50 = 110, within
// its limit of 300.
void set_zoom_at(App& app, float zoom, std::optional<std::array<float, 2>> anchor) {
    if (std::isnan(zoom)) return;
    const float z = std::min(std::max(zoom, 0.05f), 8.0f);
    const FRect& v = app.canvas_rect;
    const float p = PIXELS_PER_POINT > 0.0f ? PIXELS_PER_POINT : 1.0f;
    const float w = app.document ? static_cast<float>(app.document->image->width) : 0.0f;
    const float h = app.document ? static_cast<float>(app.document->image->height) : 0.0f;
    // Points per image pixel at the old zoom, so it has to be taken before app.zoom is
    // overwritten.
    const float s0 = app.zoom / p;
    app.zoom = z;
    app.fit_request = false;
    // Before the canvas has an area there is no view to keep a point in; the canvas places the image itself.
    if (!v.is_positive() || !std::isfinite(v.width()) || !std::isfinite(v.height()) || !(s0 > 0.0f)) {
        app.pan = {0.0f, 0.0f};
        return;
    }
    const float vw = v.width(), vh = v.height();
    const float cx = (v.min_x + v.max_x) / 2.0f, cy = (v.min_y + v.max_y) / 2.0f;
    std::array<float, 2> a{cx, cy};
    if (anchor && std::isfinite((*anchor)[0]) && std::isfinite((*anchor)[1])) a = *anchor;
    const float w0 = w * s0, h0 = h * s0;
    // The same rule as view_origin in document_rules.cpp; if the two drift apart, the anchored
    // point jumps when zooming.
    const float x0 = w0 > vw ? std::round(v.min_x - app.pan[0]) : std::round(cx - w0 / 2.0f);
    const float y0 = h0 > vh ? std::round(v.min_y - app.pan[1]) : std::round(cy - h0 / 2.0f);
    const float ix = (a[0] - x0) / s0, iy = (a[1] - y0) / s0;
    const float s1 = z / p;
    const float w1 = w * s1, h1 = h * s1;
    // fmax/fmin so a pan that is not finite ends as a limit, never as NaN.
    const auto clamp_pan = [](float value, float limit) {
        return std::fmin(std::fmax(limit, 0.0f), std::fmax(0.0f, value));
    };
    app.pan[0] = w1 > vw ? clamp_pan(std::round(v.min_x) - (a[0] - ix * s1), w1 - vw) : 0.0f;
    app.pan[1] = h1 > vh ? clamp_pan(std::round(v.min_y) - (a[1] - iy * s1), h1 - vh) : 0.0f;
}

void fit_to_window(App& app) {
    app.fit_request = true;
    // Only here, not in every fitted frame: the wheel still scrolls a fitted tall image afterwards.
    app.pan = {0.0f, 0.0f};
}

bool open_history_item(App& app, AppContext& ctx, const HistoryId& id) {
    if (app.document && app.document->history_id == id) return true;
    // A write of it may still be queued from when it was last open: its files would show an older state, and the
    // next autosave would write that back over the newest one.
    settle_entry_writes(app, ctx, id);
    SharedBitmap image;
    try {
        if (std::optional<RgbaBitmap> loaded = load_history_image(id))
            image = std::make_shared<const RgbaBitmap>(std::move(*loaded));
    } catch (const std::bad_alloc&) {
    }
    if (!image) {
        app.status = tr("Der Screenshot konnte nicht geladen werden.", "The screenshot could not be loaded.");
        return false;
    }
    const std::filesystem::path dir = history_dir();
    EntryItems read = read_entry_items(dir, id);
    std::optional<HistoryId> entry = id;
    if (read.unreadable) {
        // The next autosave replaces the file with what is on the canvas; the user's annotations must outlive
        // that. A file that cannot be kept aside is not overwritten either: the entry opens as a loose image.
        if (!keep_unreadable_items(dir, id)) entry.reset();
    }
    open_document(app, ctx, entry, format_history_date(id), std::move(image), std::move(read.items));
    if (!read.unreadable) return true;
    app.status = tr("Die Anmerkungen dieses Screenshots konnten nicht gelesen werden.",
                    "The annotations of this screenshot could not be read.");
    return false;
}

void add_recent_item(App& app, AppContext& ctx, const HistoryId& id, const SharedBitmap& image) {
    // New ids go to the front. A known id keeps its place and only has its thumbnail renewed.
    if (std::find(app.history_ids.begin(), app.history_ids.end(), id) == app.history_ids.end())
        app.history_ids.insert(app.history_ids.begin(), id);
    if (image) {
        try {
            app.thumbnails[id] = ctx.upload_texture("thumb-" + id, make_thumbnail(*image));
        } catch (const std::bad_alloc&) {
            app.thumbnails[id] = std::nullopt;  // the strip shows its placeholder
        }
    }
    // A setting of 0 still keeps one entry.
    const uint64_t keep = std::max<uint64_t>(app.settings.history_max, 1);
    if (app.history_ids.size() > keep) {
        // The thumbnails go first because their keys are read from the tail that resize cuts off.
        for (auto it = app.history_ids.begin() + static_cast<ptrdiff_t>(keep); it != app.history_ids.end(); ++it)
            app.thumbnails.erase(*it);
        app.history_ids.resize(keep);
    }
}

// Records the edit time the autosave pause counts from. end_text_edit sets dirty directly instead,
// so that this time stays unchanged.
void mark_dirty(App& app, const AppContext& ctx) {
    if (!app.document) return;
    app.document->dirty = true;
    app.document->last_edit = ctx.now();
}

void end_text_edit(App& app) {
    const std::optional<uint64_t> id = std::exchange(app.editing, std::nullopt);
    if (!id || !app.document) return;
    Document& doc = *app.document;
    const auto it = std::find_if(doc.items.begin(), doc.items.end(), [&](const Item& item) { return item.id == *id; });
    if (it != doc.items.end()) {
        const std::string* text = nullptr;
        if (const auto* t = std::get_if<Text>(&it->kind)) text = &t->text;
        else if (const auto* c = std::get_if<Callout>(&it->kind)) text = &c->text;
        if (text && is_blank_text(*text)) {
            std::erase_if(doc.items, [&](const Item& item) { return item.id == *id; });
            // The snapshot taken when the text was placed would now be an Undo step that changes nothing.
            if (!app.undo_stack.empty() && same_items(app.undo_stack.back().items, doc.items))
                app.undo_stack.pop_back();
            if (app.selected == id) app.selected.reset();
        }
    }
    // Dirty without a new edit time: the autosave's pause has already run out, so the next frame writes it.
    doc.dirty = true;
}
