#pragma once
// The image open in the editor: opening it from a capture, a history entry or a file, replacing its base image,
// marking it changed, and the zoom about a point.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "annotation/item.h"
#include "app/app.h"
#include "history/history_id.h"
#include "images/rgba_bitmap.h"

void open_document(App& app, AppContext& ctx, std::optional<HistoryId> id, std::string title, SharedBitmap image,
                   std::vector<Item> items);
void replace_base_image(App& app, AppContext& ctx, SharedBitmap image);
void open_image_file(App& app, AppContext& ctx, const std::filesystem::path& path);
// The title as shown now: an entry titled by its date gets the date in the language in force.
std::string document_title(const Document& doc);
void set_zoom_at(App& app, float zoom, std::optional<std::array<float, 2>> anchor);
// Fit mode on, the view back at the image's top-left: a tall image scrolled down shows its top again.
void fit_to_window(App& app);
std::vector<ImageTile> upload_image_tiles(const AppContext& ctx, const RgbaBitmap& image, const std::string& name);
// True when the entry opened with its annotation file read whole (or without one).
bool open_history_item(App& app, AppContext& ctx, const HistoryId& id);
void add_recent_item(App& app, AppContext& ctx, const HistoryId& id, const SharedBitmap& image);
// Tells the history's pruning which entry the editor has open, so that no pruning removes it.
void note_entry_open_in_editor(const App& app);
// Closes the open document without persisting it (the caller decides), and forgets its editing state.
void close_document(App& app);
// Forgets what editing the previous document left: selection, typing, drags, the undo history, and the crop frame
// (the whole image while the crop tool is chosen). Opening and closing a document both start from here.
void reset_editing_state(App& app);

// The open document's item with the id, or none (no document, no id, or the item went).
const Item* find_item(const App& app, std::optional<uint64_t> id);
Item* find_item(App& app, std::optional<uint64_t> id);
// The selected item, or none when nothing is selected or the selected item went.
const Item* selected_item(const App& app);
Item* selected_item(App& app);
// The whole base image as a frame in image pixels; 0 × 0 at the origin without an image.
FRect whole_image_frame(const App& app);

// Marks the open document changed at the current input time.
void mark_dirty(App& app, const AppContext& ctx);
// Ends typing into a Text or Callout: a text left blank goes, together with the Undo step that placed it.
void end_text_edit(App& app);
