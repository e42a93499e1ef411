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
// Marks the open document changed at the current input time.
void mark_dirty(App& app, const AppContext& ctx);
// Ends typing into a Text or Callout: a text left blank goes, together with the Undo step that placed it.
void end_text_edit(App& app);
