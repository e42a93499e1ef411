/*
 * Places the image on screen from zoom, pan and canvas rectangle, and derives the fit zoom, pan
 * limits, scroll thumbs and cursor from the same plain values. The overloads taking App only
 * gather its fields, and clamp_app_pan alone writes back. Canvas sizes and pans are in points, so
 * image sizes must be multiplied by the view scale before the two are compared. view_transform
 * uses the pan as given, so it has to be clamped beforehand or the image edge leaves the canvas
 * edge.
 */
#include "app/canvas_view.h"

#include <cmath>

namespace {

// A leftover pan has no effect while the content fits. From 100 to 900, content 301 starts at
// 349.5, rounded to 350; content 1000 with pan 150 starts at -50.
float axis_origin(float lo, float hi, float content, float pan) {
    if (hi - lo >= content) return std::round((lo + hi) * 0.5f - content * 0.5f);
    return std::round(lo - pan);
}

// fmax first, so NaN lands on 0 and never reaches the upper bound; a limit below 0 cannot occur.
float clamp_axis(float value, float limit) { return std::fmin(std::fmax(value, 0.0f), limit); }

}  // namespace

ViewTransform view_transform(const FRect& canvas, float image_width, float image_height, float zoom,
                             std::array<float, 2> pan, float pixels_per_point) {
    ViewTransform view;
    view.scale = zoom / (pixels_per_point > 0.0f ? pixels_per_point : 1.0f);
    view.origin.x = axis_origin(canvas.min_x, canvas.max_x, image_width * view.scale, pan[0]);
    view.origin.y = axis_origin(canvas.min_y, canvas.max_y, image_height * view.scale, pan[1]);
    return view;
}

std::array<float, 2> image_size(const App& app) {
    if (!app.document || !app.document->image) return {0.0f, 0.0f};
    return {static_cast<float>(app.document->image->width), static_cast<float>(app.document->image->height)};
}

float pixels_per_point_or_one() { return PIXELS_PER_POINT > 0.0f ? PIXELS_PER_POINT : 1.0f; }

float view_scale(float zoom) { return zoom / pixels_per_point_or_one(); }

ViewTransform view_transform(const App& app) {
    const auto [w, h] = image_size(app);
    return view_transform(app.canvas_rect, w, h, app.zoom, app.pan, PIXELS_PER_POINT);
}

float fit_zoom(const FRect& canvas, float image_width, float image_height, float pixels_per_point) {
    // Negated so that a NaN width returns here too.
    if (!(image_width > 0.0f)) return 1.0f;
    float z = (canvas.width() - 48.0f) * pixels_per_point / image_width;
    // A 1000 × 5000 image in a 1048 × 648 canvas at 1 pixel per point gets zoom 1 and scrolls;
    // fitting its height would give 0.12.
    const bool tall = image_height > 2.5f * image_width;
    if (!tall && image_height > 0.0f) z = std::fmin(z, (canvas.height() - 48.0f) * pixels_per_point / image_height);
    // A canvas under 48 points gives a negative zoom, which this floor lifts.
    z = std::fmax(z, 0.05f);
    return std::fmin(z, 1.0f);
}

float pan_limit(float content_extent, float canvas_extent) {
    const float limit = content_extent - canvas_extent;
    return limit > 0.0f ? limit : 0.0f;
}

std::array<float, 2> clamped_pan(std::array<float, 2> pan, const FRect& canvas, float content_width,
                                 float content_height) {
    return {clamp_axis(pan[0], pan_limit(content_width, canvas.width())),
            clamp_axis(pan[1], pan_limit(content_height, canvas.height()))};
}

// Needed after the zoom, canvas or image size changes, since each moves the limits.
void clamp_app_pan(App& app) {
    const auto [w, h] = image_size(app);
    const float s = view_scale(app.zoom);
    app.pan = clamped_pan(app.pan, app.canvas_rect, w * s, h * s);
}

ScrollThumbs scroll_thumbs(const FRect& canvas, float content_width, float content_height, std::array<float, 2> pan) {
    ScrollThumbs thumbs;
    const float w = canvas.width(), hv = canvas.height();
    if (content_height > hv + 0.5f) {
        const float track = hv - 8.0f;
        const float length = std::fmax(hv / content_height * track, 30.0f);
        // The pan's share of its limit becomes the thumb's share of its free travel. With canvas
        // height 408 and content 1600, the thumb is 102 long and travels 298 points over a pan of
        // 1192.
        const float top = canvas.min_y + 4.0f + pan[1] / std::fmax(content_height - hv, 1.0f) * (track - length);
        thumbs.vertical = FRect{canvas.max_x - 9.0f, top, canvas.max_x - 4.0f, top + length};
    }
    if (content_width > w + 0.5f) {
        // 4 points stay free on the left and 14 on the right, where the vertical bar takes the
        // press.
        const float track = w - 18.0f;
        const float length = std::fmax(w / content_width * track, 30.0f);
        const float left = canvas.min_x + 4.0f + pan[0] / std::fmax(content_width - w, 1.0f) * (track - length);
        thumbs.horizontal = FRect{left, canvas.max_y - 9.0f, left + length, canvas.max_y - 4.0f};
    }
    return thumbs;
}

std::optional<bool> scroll_bar_at(const FRect& canvas, ImVec2 pointer, float content_width, float content_height) {
    // Tested first, so the vertical bar wins the shared corner. Only the inner edge is checked;
    // the caller ensures the pointer is over the canvas.
    if (pointer.x > canvas.max_x - 14.0f && content_height > canvas.height()) return true;
    if (pointer.y > canvas.max_y - 14.0f && content_width > canvas.width()) return false;
    return std::nullopt;
}

ShellCursor canvas_cursor(const DragState& drag, bool space_held, Tool tool, bool on_handle, bool on_item) {
    // A running drag outranks Space and the tool, so the cursor holds until the drag ends.
    if (std::holds_alternative<DragState::Moving>(drag.state)) return ShellCursor::Move;
    if (std::holds_alternative<DragState::Panning>(drag.state)) return ShellCursor::GrabbingHand;
    if (space_held) return ShellCursor::OpenHand;
    if (tool == Tool::Text) return ShellCursor::TextBeam;
    if (tool != Tool::Select) return ShellCursor::Crosshair;
    if (on_handle) return ShellCursor::Crosshair;
    if (on_item) return ShellCursor::Move;
    return ShellCursor::Arrow;
}
