// Commands that replace the base image: crop, canvas growth for pasted pictures, and baking items in. Each builds
// the new bitmap before it takes its undo snapshot, so a bitmap that cannot be made leaves no empty Undo step.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "app/app.h"
#include "app/commands.h"
#include "app/document_rules.h"
#include "app/documents.h"
#include "app/undo.h"
#include "render/render_items.h"
#include "settings/ui_lang.h"

namespace {

// The block (left, top, width × height) of the image, copied into a new one at (to_x, to_y) of a canvas of
// canvas_w × canvas_h filled with fill. Throws bad_alloc.
std::shared_ptr<RgbaBitmap> copy_block(const RgbaBitmap& image, uint32_t left, uint32_t top, uint32_t width,
                                       uint32_t height, uint32_t canvas_w, uint32_t canvas_h, uint32_t to_x,
                                       uint32_t to_y, uint8_t fill) {
    auto out = std::make_shared<RgbaBitmap>();
    out->width = canvas_w;
    out->height = canvas_h;
    // Widened before multiplying: 40000 × 40000 × 4 bytes is 6.4 billion, past 32 bits.
    out->pixels.assign(uint64_t{canvas_w} * canvas_h * 4, fill);
    // Nothing is bounds-checked here: the caller must pass a block that lies inside both the image
    // and the new canvas.
    for (uint32_t row = 0; row < height; ++row)
        std::copy_n(image.pixels.data() + ((uint64_t{top} + row) * image.width + left) * 4, uint64_t{width} * 4,
                    out->pixels.data() + ((uint64_t{to_y} + row) * canvas_w + to_x) * 4);
    return out;
}

void translate_items(std::vector<Item>& items, float dx, float dy) {
    for (Item& item : items) kind_translate(item.kind, dx, dy);
}

}  // namespace

void crop_to_selection(App& app, AppContext& ctx) {
    if (!app.crop_frame || !app.document) return;
    Document& doc = *app.document;
    const RgbaBitmap& image = *doc.image;
    if (image.width == 0 || image.height == 0) return;
    const CropBounds r = crop_bounds(image.width, image.height, *app.crop_frame);
    // A frame around the whole image changes nothing, so it returns before an undo step is taken.
    if (r == CropBounds{0, 0, image.width, image.height}) return;
    std::shared_ptr<RgbaBitmap> cropped;
    try {
        cropped = copy_block(image, r.left, r.top, r.width(), r.height(), r.width(), r.height(), 0, 0, 0);
    } catch (const std::bad_alloc&) {
        app.status = out_of_memory_text();
        return;
    }
    // Taken while the document still has its old margins, item positions and bitmap, as Undo has
    // to bring back all three together.
    push_undo(app);
    doc.canvas_margins = {};
    // Items are in image pixels, so they follow the new origin: with a crop left of 120, an item
    // at x 150 moves to x 30.
    translate_items(doc.items, -static_cast<float>(r.left), -static_cast<float>(r.top));
    replace_base_image(app, ctx, std::move(cropped));
    fit_to_window(app);
    // The size comes from r, because image refers to the bitmap that was just replaced.
    app.status = size_status(tr("Zugeschnitten auf", "Cropped to"), r.width(), r.height());
}

// Rebuilds the canvas from the content block without its earlier margins, so the border can shrink
// as well as grow. Unlike cropping and baking it calls no push_undo, so a caller that wants an
// Undo step takes the snapshot first.
void grow_canvas_to_images(App& app, AppContext& ctx) {
    if (!app.document) return;
    Document& doc = *app.document;
    const RgbaBitmap& image = *doc.image;
    const std::optional<CanvasGrowth> g = canvas_growth(image.width, image.height, doc.canvas_margins, doc.items);
    if (!g) return;
    if (g->too_large) {
        app.status = tr("Die Bildfläche kann nicht weiter wachsen.", "The canvas cannot grow any further.");
        return;
    }
    std::shared_ptr<RgbaBitmap> grown;
    try {
        // The fill of 255 in all four bytes makes the new border opaque white.
        grown = copy_block(image, g->content_left, g->content_top, g->content_width, g->content_height,
                           static_cast<uint32_t>(g->width), static_cast<uint32_t>(g->height), g->margins.left,
                           g->margins.top, 255);
    } catch (const std::bad_alloc&) {
        app.status = out_of_memory_text();
        return;
    }
    // Signed, because a margin may shrink: from 50 to 20 gives dx = -30, which unsigned arithmetic
    // would wrap. Both shifts must be read before the old margins are overwritten below.
    const float dx = static_cast<float>(int64_t{g->margins.left} - int64_t{doc.canvas_margins.left});
    const float dy = static_cast<float>(int64_t{g->margins.top} - int64_t{doc.canvas_margins.top});
    translate_items(doc.items, dx, dy);
    doc.canvas_margins = g->margins;
    const float z = app.zoom / (PIXELS_PER_POINT > 0.0f ? PIXELS_PER_POINT : 1.0f);
    // The content moved by dx pixels inside the bitmap, so the pan moves by the same distance in
    // points. That keeps an overflowing image still on screen, unless the clamp below steps in.
    app.pan[0] += z * dx;
    app.pan[1] += z * dy;
    replace_base_image(app, ctx, std::move(grown));
    const float extent_x = app.canvas_rect.is_positive() ? app.canvas_rect.width() : 0.0f;
    const float extent_y = app.canvas_rect.is_positive() ? app.canvas_rect.height() : 0.0f;
    // Clamped against the grown size, not the old one. The fmax comes first, so a NaN pan becomes
    // 0.
    app.pan[0] = std::fmin(std::fmax(app.pan[0], 0.0f), std::fmax(z * static_cast<float>(g->width) - extent_x, 0.0f));
    app.pan[1] = std::fmin(std::fmax(app.pan[1], 0.0f), std::fmax(z * static_cast<float>(g->height) - extent_y, 0.0f));
    app.status = size_status(tr("Bildfläche angepasst:", "Canvas resized:"), g->width, g->height);
}

void bake_items(App& app, AppContext& ctx, std::optional<uint64_t> only_id) {
    // Must come before the items are copied, so that typing is finished when they are rendered.
    end_text_edit(app);
    if (!app.document) return;
    Document& doc = *app.document;
    std::vector<Item> baked;
    // Clones are rendered and the document's own items stay untouched, so running out of memory
    // leaves the document as it was.
    for (const Item& item : doc.items)
        if (!only_id || item.id == *only_id)
            baked.push_back(Item{kind_clone(item.kind), item.color, item.width, item.id});
    // An id that matches no item ends here, without an undo step.
    if (baked.empty()) return;
    std::shared_ptr<RgbaBitmap> flattened;
    try {
        flattened = std::make_shared<RgbaBitmap>(render_items(*doc.image, baked, 1.0f));
    } catch (const std::bad_alloc&) {
        app.status = out_of_memory_text();
        return;
    }
    push_undo(app);
    if (only_id) std::erase_if(doc.items, [&](const Item& item) { return item.id == *only_id; });
    else doc.items.clear();
    // The old border now counts as content. If the margins stayed, the next canvas growth would
    // copy only the block inside them and cut off whatever was baked onto the border.
    doc.canvas_margins = {};
    app.selected.reset();
    replace_base_image(app, ctx, std::move(flattened));
    app.status = only_id ? tr("Element eingebacken – es ist jetzt fester Teil des Bilds.",
                              "Element baked in – it is now a fixed part of the image.")
                         : tr("Alle Anmerkungen eingebacken.", "All annotations baked in.");
}
