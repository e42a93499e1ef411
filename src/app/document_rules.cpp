/*
 * Does the arithmetic behind cropping, canvas growth, pasting and the save dialog's suggestions,
 * on plain values and without touching App. The crop and growth commands pass in the image size
 * with a frame or the items, and get back pixel ranges from which they build the new bitmap
 * themselves. Coordinates arrive as floats and may be NaN, negative or huge, so they are clamped
 * or skipped before they become pixel counts. Growth treats the image as a content block plus
 * margins added earlier, and measures anew from that block each time.
 */
#include "app/document_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/utf.h"
#include "history/history.h"
#include "images/png.h"
#include "settings/hotkey_names.h"
#include "settings/json_text.h"
#include "base/system.h"
#include "base/ui_lang.h"

namespace {

// Saturating, as every float-to-pixel conversion here: NaN and negatives give 0.
uint64_t pixel_from_float(float v, uint64_t high) {
    if (!(v > 0.0f)) return 0;
    const float rounded = round_half_away(v);
    // Compared before the cast, since converting a float too large for the integer type is
    // undefined. Infinity ends at high this way.
    if (rounded >= static_cast<float>(high)) return high;
    return static_cast<uint64_t>(rounded);
}

// A growth of d pixels beyond the content; a hundredth of a pixel is rounding noise, not growth.
uint32_t margin_from(double d) {
    // Rounds up so that a partly covered pixel gets its place: 12.3 gives 13, while 0.005 gives 0.
    // The negated test also turns NaN into 0.
    if (!(d > 0.01)) return 0;
    const double up = std::ceil(d);
    if (up >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(up);
}

// Divides because width × height could overflow. With limit 100 and height 30 the quotient is 3,
// so width 3 (area 90) passes and width 4 (area 120) exceeds.
bool area_exceeds(uint64_t width, uint64_t height, uint64_t limit) { return height != 0 && width > limit / height; }

// One image origin on one axis, as the canvas places it.
float view_origin(float min, float max, float pan, float scaled_size) {
    // Has to match axis_origin in canvas_view.cpp, or the computed centre would differ from the
    // one on screen.
    const float extent = max - min;
    if (scaled_size <= extent) return round_half_away((min + max) / 2.0f - scaled_size / 2.0f);
    return round_half_away(min - pan);
}

}  // namespace

// Accepts the frame's corners in either order and returns at least one pixel per axis. For width
// 100, a frame from 10.4 to 60.5 gives 10 to 61, and one from 120 to 140 gives 99 to 100. A size
// of 0 is treated as 1, so the caller must rule out an empty image.
CropBounds crop_bounds(uint32_t width, uint32_t height, const FRect& frame) {
    const uint64_t w = std::max<uint32_t>(width, 1), h = std::max<uint32_t>(height, 1);
    CropBounds r;
    r.left = static_cast<uint32_t>(std::min(pixel_from_float(std::fmin(frame.min_x, frame.max_x), w), w - 1));
    r.top = static_cast<uint32_t>(std::min(pixel_from_float(std::fmin(frame.min_y, frame.max_y), h), h - 1));
    r.right = static_cast<uint32_t>(
        std::clamp<uint64_t>(pixel_from_float(std::fmax(frame.min_x, frame.max_x), w), uint64_t{r.left} + 1, w));
    r.bottom = static_cast<uint32_t>(
        std::clamp<uint64_t>(pixel_from_float(std::fmax(frame.min_y, frame.max_y), h), uint64_t{r.top} + 1, h));
    return r;
}

std::optional<CanvasGrowth> canvas_growth(uint32_t width, uint32_t height, const CanvasMargins& margins,
                                          const std::vector<Item>& items) {
    // 64-bit throughout: margins come from item coordinates and may be anything up to the 32-bit range.
    const uint64_t W = width, H = height;
    const uint64_t L = margins.left, T = margins.top;
    // The inner min keeps the unsigned subtraction from wrapping when a margin exceeds the image,
    // and L + 1 keeps the content at least one pixel wide.
    const uint64_t right = std::max(W - std::min<uint64_t>(margins.right, W), L + 1);
    const uint64_t bottom = std::max(H - std::min<uint64_t>(margins.bottom, H), T + 1);

    double min_x = static_cast<double>(L), min_y = static_cast<double>(T);
    double max_x = static_cast<double>(right), max_y = static_cast<double>(bottom);
    for (const Item& item : items) {
        const auto* image = std::get_if<Image>(&item.kind);
        // Only pictures enlarge the canvas; other items may reach past its edge.
        if (!image) continue;
        // Both corners are tested against both bounds, so a rectangle with swapped corners works
        // too.
        for (float x : {image->rect.x0, image->rect.x1}) {
            if (std::isnan(x)) continue;
            min_x = std::min(min_x, static_cast<double>(x));
            max_x = std::max(max_x, static_cast<double>(x));
        }
        for (float y : {image->rect.y0, image->rect.y1}) {
            if (std::isnan(y)) continue;
            min_y = std::min(min_y, static_cast<double>(y));
            max_y = std::max(max_y, static_cast<double>(y));
        }
    }

    CanvasGrowth g;
    // Measured from the content edges, not the current canvas. Content from 0 to 200 and a picture
    // from -30.2 to 150 give a left margin of 31, a right one of 0 and a width of 231.
    g.margins = {margin_from(static_cast<double>(L) - min_x), margin_from(static_cast<double>(T) - min_y),
                 margin_from(max_x - static_cast<double>(right)), margin_from(max_y - static_cast<double>(bottom))};
    if (g.margins == margins) return std::nullopt;

    g.width = uint64_t{g.margins.left} + (right - L) + g.margins.right;
    g.height = uint64_t{g.margins.top} + (bottom - T) + g.margins.bottom;
    // A side that does not grow may stay above the limit (a long scrolling capture); no side may grow past it, and
    // the canvas may not grow past what the decoders read back.
    const bool wider = g.width > W && g.width > MAX_CANVAS_SIDE;
    const bool taller = g.height > H && g.height > MAX_CANVAS_SIDE;
    // The area counts as too large only if it passes both the decoder limit and the present area,
    // so an image already above the limit can still shrink.
    g.too_large = wider || taller ||
                  (area_exceeds(g.width, g.height, MAX_DECODED_PIXELS) && area_exceeds(g.width, g.height, W * H));

    g.content_left = static_cast<uint32_t>(std::min(L, W));
    g.content_top = static_cast<uint32_t>(std::min(T, H));
    g.content_width = static_cast<uint32_t>(std::min(right, W) - g.content_left);
    // The content may have been forced past the image edge above, so the block is cut to the image
    // and can be empty. As L is below right, the subtraction cannot wrap.
    g.content_height = static_cast<uint32_t>(std::min(bottom, H) - g.content_top);
    return g;
}

// Inverts the view's placement. On a canvas from 0 to 800 with scale 2, width 1000 and pan 300,
// the origin is -300 and the centre is (400 + 300) / 2 = 350. Without a usable canvas or scale it
// returns the image's middle.
std::array<float, 2> view_centre_in_image(const FRect& canvas, float points_per_pixel, const std::array<float, 2>& pan,
                                          float width, float height) {
    const float s = points_per_pixel;
    if (!canvas.is_positive() || !(s > 0.0f) || !std::isfinite(s)) return {width / 2.0f, height / 2.0f};
    const float origin_x = view_origin(canvas.min_x, canvas.max_x, pan[0], s * width);
    const float origin_y = view_origin(canvas.min_y, canvas.max_y, pan[1], s * height);
    return {((canvas.min_x + canvas.max_x) / 2.0f - origin_x) / s,
            ((canvas.min_y + canvas.max_y) / 2.0f - origin_y) / s};
}

// Shrinks the picture to at most 80 % of the image per side, never enlarging it, then pushes it
// inside. A 2000 × 500 picture on a 1000 × 500 image gets f = 0.4, so 800 × 200; centred at (900,
// 250), its left of 500 is pulled back to 200.
Box paste_rect(float image_w, float image_h, float picture_w, float picture_h, std::array<float, 2> centre) {
    float f = 1.0f;
    for (float q : {0.8f * image_w / picture_w, 0.8f * image_h / picture_h})
        if (!std::isnan(q)) f = std::min(f, q);
    const float w = f * picture_w, h = f * picture_h;
    // fmax first, so a NaN centre lands at 0 rather than passing through.
    const float left = std::fmin(std::fmax(centre[0] - w / 2.0f, 0.0f), std::fmax(image_w - w, 0.0f));
    const float top = std::fmin(std::fmax(centre[1] - h / 2.0f, 0.0f), std::fmax(image_h - h, 0.0f));
    return {left, top, left + w, top + h};
}

std::string proposed_save_name(const std::optional<std::filesystem::path>& source_path,
                               const std::optional<HistoryId>& history_id) {
    if (source_path) {
        // A path that names no file gives an empty proposal, even when there is a history id.
        if (!source_path->has_filename()) return {};
        // stem() drops the last extension and keeps a name like ".bashrc" whole.
        return path_text(source_path->filename().stem());
    }
    if (history_id) return default_file_name(*history_id);
    return "Screenshot";
}

std::optional<std::filesystem::path> save_start_folder(const std::optional<std::filesystem::path>& source_path,
                                                       const std::optional<std::filesystem::path>& last_dir) {
    // A bare file name has no parent folder and falls through to the last one used.
    if (source_path && source_path->has_parent_path()) return source_path->parent_path();
    return last_dir;
}

std::string path_text(const std::filesystem::path& path) { return utf8_from_path_lossy(path); }

std::string size_status(std::string_view label, uint64_t width, uint64_t height) {
    return std::string(label) + " " + std::to_string(width) + " \u00d7 " + std::to_string(height) + " px";
}
