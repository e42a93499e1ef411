#pragma once
// The crop frame on the canvas: its handles, what a press and a drag do to it, and how it is drawn.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "annotation/item.h"
#include "app/app.h"
#include "app/canvas_view.h"

// The frame a press or drag works on: App.crop_frame when set, else the whole image; normalised.
FRect working_crop_frame(const std::optional<FRect>& frame, float image_width, float image_height);

// Codes 0-7: corners from the top-left clockwise, then the edge midpoints top, right, bottom, left.
std::array<Handle, 8> crop_handles(const FRect& frame);

// The drag a press at p (image pixels) starts, with h the pick unit.
DragState crop_press(const FRect& frame, Point p, float pick_unit);

// The new App.crop_frame after a drag update to p, or none when it stays; CropMove's last is advanced.
std::optional<FRect> crop_drag(DragState& drag, const FRect& frame, Point p, float image_width, float image_height);

// What the overlay paints, in screen points.
struct CropOverlay {
    std::vector<FRect> dimmed;  // the non-empty ones of above, below, left and right
    FRect frame;
    std::array<ImVec2, 8> handles;
    std::string label;  // "800 × 600"
};
// The size in pixels that cropping to the frame gives: its corners rounded and clamped into the image, so a frame
// drawn from outside the image is labelled with what the crop keeps.
std::array<uint32_t, 2> crop_result_size(const FRect& frame, uint32_t image_width, uint32_t image_height);

CropOverlay crop_overlay(const FRect& frame, const ViewTransform& view, float image_width, float image_height);

// The size label's background: top-left (frame left, max(frame top − text height − 10, canvas top + 4)).
FRect crop_label_rect(const FRect& screen_frame, ImVec2 text_size, float canvas_top);
