#pragma once
// The arithmetic of the document commands, kept apart from the App so each rule is tested on its own: where a crop
// cuts, how far the canvas grows, where a pasted picture lands, what Save as proposes.
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "annotation/item.h"
#include "annotation/undo.h"
#include "app/app.h"

// The largest side the canvas may grow to; together with MAX_DECODED_PIXELS it keeps every grown canvas one that
// the history can read back.
inline constexpr uint64_t MAX_CANVAS_SIDE = 32768;

// Nearest integer, halves away from zero.
inline float round_half_away(float v) { return std::round(v); }

// The crop of a W × H image to a frame in image pixels: at least one pixel each way, inside the image. NaN and
// negative coordinates count as 0.
struct CropBounds {
    uint32_t left = 0, top = 0, right = 0, bottom = 0;
    uint32_t width() const { return right - left; }
    uint32_t height() const { return bottom - top; }
    bool operator==(const CropBounds&) const = default;
};
CropBounds crop_bounds(uint32_t width, uint32_t height, const FRect& frame);

// Where the canvas must stand for the Image items: the new margins, or none when they stay as they are.
struct CanvasGrowth {
    CanvasMargins margins;
    uint64_t width = 0, height = 0;  // the new image
    // The old image's content block and where it goes in the new one.
    uint32_t content_left = 0, content_top = 0, content_width = 0, content_height = 0;
    bool too_large = false;  // beyond MAX_CANVAS_SIDE or MAX_DECODED_PIXELS: nothing may change
};
std::optional<CanvasGrowth> canvas_growth(uint32_t width, uint32_t height, const CanvasMargins& margins,
                                          const std::vector<Item>& items);

// The image point under the centre of the visible canvas, as the canvas places the image; the image's centre
// while the canvas has no area yet.
std::array<float, 2> view_centre_in_image(const FRect& canvas, float points_per_pixel, const std::array<float, 2>& pan,
                                          float width, float height);

// The rectangle of a w × h picture pasted at centre c into a W × H image: scaled down to at most 0.8 of the image
// each way, never up, kept inside the image where it fits.
Box paste_rect(float image_w, float image_h, float picture_w, float picture_h, std::array<float, 2> centre);

// The name Save as proposes: the source file's stem (a.b.png gives a.b; a name whose only dot leads is kept
// whole), else the history entry's default name, else "Screenshot".
std::string proposed_save_name(const std::optional<std::filesystem::path>& source_path,
                               const std::optional<HistoryId>& history_id);
// The folder of the source file, else last_dir.
std::optional<std::filesystem::path> save_start_folder(const std::optional<std::filesystem::path>& source_path,
                                                       const std::optional<std::filesystem::path>& last_dir);

// A path as UTF-8 for messages and titles, with U+FFFD where the name has no UTF-8 form.
std::string path_text(const std::filesystem::path& path);

// "{label} {w} × {h} px", the status of crop and canvas growth.
std::string size_status(std::string_view label, uint64_t width, uint64_t height);

// The status of an image that could not be allocated.
std::string_view out_of_memory_text();
