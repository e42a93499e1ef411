#pragma once
// The strip of recent screenshots: thumbnails with dates, loaded lazily, a context menu per entry, and the actions
// chosen in it, run after the strip has been drawn.
#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "app/app.h"
#include "app/documents.h"

inline constexpr float STRIP_CELL_W_PT = 150, STRIP_CELL_H_PT = 98, STRIP_IMAGE_H_PT = 80;
inline constexpr unsigned THUMBNAIL_LOADS_PER_FRAME = 4;

// What the user chose in this frame's strip; each field names the entry it applies to.
struct HistoryStripActions {
    std::optional<HistoryId> open, copy, save_as, show_in_folder, remove;
    bool any() const { return open || copy || save_as || show_in_folder || remove; }
};

// The picture's rectangle for a w × h thumbnail in the image area whose top-left corner is area_min: scaled to fit
// 150 × 80 (also enlarged) and centred.
FRect thumb_rect(float area_x, float area_y, uint32_t width, uint32_t height);

// How a thumbnail comes to be: its file, else the full image shrunk. Tests pass fakes.
struct ThumbnailSource {
    std::function<std::optional<RgbaBitmap>(std::string_view id)> read_thumbnail_file;
    std::function<std::optional<RgbaBitmap>(std::string_view id)> read_full_image;
};
ThumbnailSource history_thumbnail_source();

enum class ThumbnailState : uint8_t { Ready, Failed, Waiting };
// The cached thumbnail of a visible cell, loading it while the frame's budget lasts. A failed load is remembered,
// so the files are not read again; without budget the frame asks for another one.
ThumbnailState visible_thumbnail(App& app, AppContext& ctx, const HistoryId& id, unsigned& budget,
                                 const ThumbnailSource& source);

struct StripMenuRow {
    std::string_view icon;
    std::string_view german;
    std::string_view english;
    bool danger;  // drawn in red
    std::optional<HistoryId> HistoryStripActions::*field;
    bool separator_before;
};
extern const std::array<StripMenuRow, 5> STRIP_MENU_ROWS;
std::string_view strip_empty_text();

// Runs the recorded actions, in the order open, copy, save as, show in folder, delete.
void run_strip_actions(App& app, AppContext& ctx, const HistoryStripActions& actions);

// The strip's panel content; the chosen action runs at its end, after every cell was drawn.
void history_strip_ui(App& app, AppContext& ctx);
void history_strip_ui(App& app, AppContext& ctx, HistoryStripActions& actions);
