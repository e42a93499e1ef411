#include "app/ui/history_strip.h"

#include <algorithm>
#include <chrono>

#include "app/commands.h"
#include "app/documents.h"
#include "app/persist.h"
#include "history/history.h"
#include "history/thumbnail.h"
#include "images/image_files.h"
#include "images/stored_images.h"
#include "settings/ui_lang.h"

namespace {

// Long enough for the writer to finish a 4K entry; a stuck disk must not freeze the window for good.
constexpr std::chrono::milliseconds WRITE_WAIT{3000};

}  // namespace

// Each row names the HistoryStripActions member its choice fills, so the menu needs no case per
// row. The English text also becomes part of the row's ImGui ID and must stay unique.
const std::array<StripMenuRow, 5> STRIP_MENU_ROWS = {{
    {"\uE8E5", "Öffnen", "Open", false, &HistoryStripActions::open, false},
    {"\uE8C8", "Kopieren", "Copy", false, &HistoryStripActions::copy, false},
    {"\uE74E", "Speichern unter \u2026", "Save as \u2026", false, &HistoryStripActions::save_as, false},
    {"\uE838", "Im Ordner zeigen", "Show in folder", false, &HistoryStripActions::show_in_folder, false},
    {"\uE74D", "Löschen", "Delete", true, &HistoryStripActions::remove, true},
}};

std::string_view strip_empty_text() {
    return tr("Hier erscheinen deine letzten Screenshots.", "Your recent screenshots will appear here.");
}

FRect thumb_rect(float area_x, float area_y, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return {};
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // The smaller scale lets both sides fit: 300 × 80 gives min(0.5, 1) = 0.5, so 150 × 40,
    // centred with 20 pt free above and below.
    const float s = std::min(STRIP_CELL_W_PT / w, STRIP_IMAGE_H_PT / h);
    const float cx = area_x + STRIP_CELL_W_PT / 2, cy = area_y + STRIP_IMAGE_H_PT / 2;
    return FRect{cx - w * s / 2, cy - h * s / 2, cx + w * s / 2, cy + h * s / 2};
}

ThumbnailSource history_thumbnail_source() {
    return ThumbnailSource{
        [](std::string_view id) -> std::optional<RgbaBitmap> {
            Result<RgbaBitmap> image = load_image_file(thumb_path(id));
            if (!image.ok()) return std::nullopt;
            return std::move(image.value);
        },
        [](std::string_view id) { return load_history_image(id); },
    };
}

ThumbnailState visible_thumbnail(App& app, AppContext& ctx, const HistoryId& id, unsigned& budget,
                                 const ThumbnailSource& source) {
    if (const auto found = app.thumbnails.find(id); found != app.thumbnails.end())
        return found->second && *found->second ? ThumbnailState::Ready : ThumbnailState::Failed;
    // Only a load costs budget; cached textures and known failures were answered above.
    if (budget == 0) {
        ctx.repaint();
        return ThumbnailState::Waiting;
    }
    // Counted before the attempt, so a failing file uses up budget too.
    --budget;
    std::optional<RgbaBitmap> image = source.read_thumbnail_file ? source.read_thumbnail_file(id) : std::nullopt;
    if (!image && source.read_full_image) {
        // Without its thumbnail file the entry shows its bare image; nothing is written back.
        if (std::optional<RgbaBitmap> full = source.read_full_image(id)) image = make_thumbnail(*full);
    }
    if (!image) {
        app.thumbnails.insert_or_assign(id, std::nullopt);
        return ThumbnailState::Failed;
    }
    OwnedTexture texture = ctx.upload_texture("thumb-" + id, *image);
    const bool ready = static_cast<bool>(texture);
    // A failed upload is stored as empty too, so neither the reading nor the upload is repeated
    // while that entry stays in the cache.
    app.thumbnails.insert_or_assign(id, ready ? std::optional<OwnedTexture>(std::move(texture)) : std::nullopt);
    return ready ? ThumbnailState::Ready : ThumbnailState::Failed;
}

void close_document(App& app) {
    end_text_edit(app);
    app.document.reset();
    note_entry_open_in_editor(app);
    app.selected.reset();
    app.editing.reset();
    app.option_drag_item.reset();
    app.focus_text_edit = false;
    app.drag = DragState{};
    app.crop_frame.reset();
    app.undo_stack.clear();
    app.redo_stack.clear();
}

namespace {

bool shows_entry(const App& app, const HistoryId& id) { return app.document && app.document->history_id == id; }

void delete_entry(App& app, AppContext& ctx, const HistoryId& id) {
    const bool open = shows_entry(app, id);
    if (open) app.document->dirty = false;
    // Another open entry is written first, so its annotation file names every picture it uses before the
    // pruning looks; and no write of the deleted entry may land after its files are gone.
    else save_current_item(app, ctx);
    (void)wait_for_entry_writes(app, WRITE_WAIT);
    // A failed write of it waiting for its retry would bring its files back.
    if (app.writer) std::erase_if(app.writer->retries, [&](const auto& retry) { return retry.job.id == id; });
    delete_history_entry(id);
    prune_stored_images();
    std::erase(app.history_ids, id);
    app.thumbnails.erase(id);
    if (!open) return;
    close_document(app);
    if (!app.history_ids.empty()) {
        const HistoryId newest = app.history_ids.front();
        open_history_item(app, ctx, newest);
    }
}

}  // namespace

void run_strip_actions(App& app, AppContext& ctx, const HistoryStripActions& actions) {
    if (actions.open) open_history_item(app, ctx, *actions.open);
    // A copy or save of an entry that could not be loaded acts on nothing, not on whatever else is open.
    if (actions.copy) {
        open_history_item(app, ctx, *actions.copy);
        if (shows_entry(app, *actions.copy)) copy_to_clipboard(app, ctx);
    }
    if (actions.save_as) {
        open_history_item(app, ctx, *actions.save_as);
        if (shows_entry(app, *actions.save_as)) save_image_as(app, ctx);
    }
    if (actions.show_in_folder && ctx.host.reveal_in_explorer)
        ctx.host.reveal_in_explorer(history_png_path(*actions.show_in_folder));
    // Last, so that the other actions still find their entry.
    if (actions.remove) delete_entry(app, ctx, *actions.remove);
}
