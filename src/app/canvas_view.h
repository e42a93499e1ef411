#pragma once
// The canvas's view: where the image lies on screen at the current zoom and scroll position, fitting, the pan
// limits, the scroll bars and the cursor. Pure functions of plain values, so every rule is checked headless.
#include <imgui.h>

#include <array>
#include <optional>

#include "annotation/item.h"
#include "app/app.h"

// Screen points in GUI points; image points in image pixels.
struct ViewTransform {
    float scale = 1.0f;  // points per image pixel: zoom ÷ pixels per point
    ImVec2 origin;       // screen position of image pixel (0, 0)

    ImVec2 to_screen(Point p) const { return {origin.x + p.x * scale, origin.y + p.y * scale}; }
    Point to_image(ImVec2 q) const { return {(q.x - origin.x) / scale, (q.y - origin.y) / scale}; }
    // Five points in image pixels: the unit of every hit radius.
    float pick_unit() const { return 5.0f / scale; }
};

// Per axis: an image that fits is centred, else it starts at the canvas edge minus the pan; origins are whole
// points (halves away from zero).
ViewTransform view_transform(const FRect& canvas, float image_width, float image_height, float zoom,
                             std::array<float, 2> pan, float pixels_per_point);
// The App's view this frame (an image of 0 × 0 without a document).
ViewTransform view_transform(const App& app);
// PIXELS_PER_POINT, or 1 while no frame has published a usable one: what every scale of the view divides by.
float pixels_per_point_or_one();
// Points per image pixel at a zoom of the App's window: zoom ÷ pixels per point.
float view_scale(float zoom);

// The image's size in pixels; 0 × 0 without a document.
std::array<float, 2> image_size(const App& app);

// The fit zoom: the image inside the canvas less 48 points, by width alone for a tall image (H > 2.5 W), never
// enlarged and never under 0.05; 1 for an image of width 0.
float fit_zoom(const FRect& canvas, float image_width, float image_height, float pixels_per_point);

// max(content − canvas, 0), along one axis in points.
float pan_limit(float content_extent, float canvas_extent);
// Both axes clamped into [0, limit]; a value that is not a number becomes 0.
std::array<float, 2> clamped_pan(std::array<float, 2> pan, const FRect& canvas, float content_width,
                                 float content_height);
void clamp_app_pan(App& app);

// The drawn thumbs of the scroll bars, in points; a bar shows only when its content overflows by over half a point.
struct ScrollThumbs {
    std::optional<FRect> vertical;
    std::optional<FRect> horizontal;
};
ScrollThumbs scroll_thumbs(const FRect& canvas, float content_width, float content_height, std::array<float, 2> pan);

// Whether a press at the pointer grabs a scroll bar: the right and bottom 14 points of the canvas while the image
// overflows that way; true for the vertical bar, false for the horizontal one.
std::optional<bool> scroll_bar_at(const FRect& canvas, ImVec2 pointer, float content_width, float content_height);

// The pointer shape while the pointer is over the canvas. on_handle and on_item matter only for Tool::Select.
ShellCursor canvas_cursor(const DragState& drag, bool space_held, Tool tool, bool on_handle, bool on_item);
