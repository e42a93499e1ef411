// Stand-ins for commands another part of the editor defines, so that this part links and its tests run. Removed
// when the parts are joined.
#include "app/app.h"

void end_text_edit(App& app) { app.editing.reset(); }

void replace_base_image(App& app, AppContext& ctx, SharedBitmap image) {
    if (!app.document || !image) return;
    Document& doc = *app.document;
    doc.tiles.clear();
    ImageTile tile;
    tile.texture = ctx.upload_texture(doc.title, *image);
    tile.rect = FRect{0.0f, 0.0f, float(image->width), float(image->height)};
    doc.tiles.push_back(std::move(tile));
    doc.image = std::move(image);
    doc.previews.clear();
    doc.image_changed = true;
    doc.dirty = true;
    doc.last_edit = ctx.now();
}
