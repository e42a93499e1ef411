/*
 * Turns presses and drags on the crop frame into new frames, and works out the screen geometry the
 * overlay is painted from. crop_press picks one of three drag states, and crop_drag reads each
 * later pointer position according to that state. Neither stores the frame, so the caller keeps
 * the returned one and passes it in again on the next update. Frames are in image pixels until
 * crop_overlay converts them to screen points. The handle codes given out by crop_handles are the
 * ones crop_drag tests, so the two must change together.
 */
#include "app/canvas_crop.h"

#include <cmath>
#include <cstdio>

#include "annotation/hit_test.h"
#include "app/document_rules.h"

namespace {

FRect normalized(const FRect& r) {
    return {std::fmin(r.min_x, r.max_x), std::fmin(r.min_y, r.max_y), std::fmax(r.min_x, r.max_x),
            std::fmax(r.min_y, r.max_y)};
}

Point clamped_point(Point p, float w, float h) {
    return {std::fmin(std::fmax(p.x, 0.0f), w), std::fmin(std::fmax(p.y, 0.0f), h)};
}

// The new start of a moved frame of this extent along one axis: the frame stays inside the image. A frame
// larger than the image (drawn from outside it) cannot, so it keeps covering the whole image on that axis
// instead: the bounds swap, and the crop still keeps all of that axis.
float moved_start(float start, float delta, float extent, float image_extent) {
    // An image 100 wide and a frame 30 wide leave a room of 70, so the start is held within 0 to
    // 70. A frame 120 wide gives a room of -20, so the start may run from -20 to 0 and the frame
    // still spans 0 to 100.
    const float room = image_extent - extent;
    const float lo = std::fmin(room, 0.0f), hi = std::fmax(room, 0.0f);
    return std::fmin(std::fmax(start + delta, lo), hi);
}

}  // namespace

std::array<uint32_t, 2> crop_result_size(const FRect& frame, uint32_t image_width, uint32_t image_height) {
    const CropBounds r = crop_bounds(image_width, image_height, frame);
    return {r.width(), r.height()};
}

FRect working_crop_frame(const std::optional<FRect>& frame, float image_width, float image_height) {
    if (frame) return normalized(*frame);
    return FRect{0.0f, 0.0f, image_width, image_height};
}

std::array<Handle, 8> crop_handles(const FRect& f) {
    const float mx = (f.min_x + f.max_x) / 2.0f, my = (f.min_y + f.max_y) / 2.0f;
    return {{{0, {f.min_x, f.min_y}},
             {1, {f.max_x, f.min_y}},
             {2, {f.max_x, f.max_y}},
             {3, {f.min_x, f.max_y}},
             {4, {mx, f.min_y}},
             {5, {f.max_x, my}},
             {6, {mx, f.max_y}},
             {7, {f.min_x, my}}}};
}

DragState crop_press(const FRect& frame, Point p, float pick_unit) {
    const std::array<Handle, 8> handles = crop_handles(frame);
    // Handles are tried before the interior, because they sit on the frame's border and a press
    // there would otherwise start a move.
    if (const std::optional<Handle> near = find_handle_near(handles, p, pick_unit))
        return DragState{DragState::CropResize{near->code}};
    if (frame.min_x <= p.x && p.x <= frame.max_x && frame.min_y <= p.y && p.y <= frame.max_y)
        return DragState{DragState::CropMove{p}};
    // The start is kept as pressed, even outside the image; crop_drag clamps only the moving
    // corner.
    return DragState{DragState::CropNew{p}};
}

std::optional<FRect> crop_drag(DragState& drag, const FRect& frame, Point p, float w, float h) {
    FRect f = frame;
    if (const auto* resize = std::get_if<DragState::CropResize>(&drag.state)) {
        const Point c = clamped_point(p, w, h);
        const uint8_t code = resize->handle;
        const bool left = code == 0 || code == 3 || code == 7;
        const bool right = code == 1 || code == 2 || code == 5;
        const bool top = code == 0 || code == 1 || code == 4;
        const bool bottom = code == 2 || code == 3 || code == 6;
        // Each limit is measured from the opposite edge, which stays put, so the frame keeps at
        // least 8 pixels: with max_x at 100, a pointer at 97 puts min_x at 92.
        if (left) f.min_x = std::fmin(c.x, frame.max_x - 8.0f);
        if (right) f.max_x = std::fmax(c.x, frame.min_x + 8.0f);
        if (top) f.min_y = std::fmin(c.y, frame.max_y - 8.0f);
        if (bottom) f.max_y = std::fmax(c.y, frame.min_y + 8.0f);
        return f;
    }
    if (auto* move = std::get_if<DragState::CropMove>(&drag.state)) {
        const float dx = p.x - move->last.x, dy = p.y - move->last.y;
        // The full pointer step is used up even when the frame was stopped at the image edge, so
        // the frame moves back as soon as the pointer turns round.
        move->last = p;
        const float fw = frame.width(), fh = frame.height();
        f.min_x = moved_start(frame.min_x, dx, fw, w);
        f.min_y = moved_start(frame.min_y, dy, fh, h);
        f.max_x = f.min_x + fw;
        f.max_y = f.min_y + fh;
        return f;
    }
    if (const auto* fresh = std::get_if<DragState::CropNew>(&drag.state)) {
        const Point c = clamped_point(p, w, h);
        const Point s = fresh->start;
        const FRect candidate{std::fmin(s.x, c.x), std::fmin(s.y, c.y), std::fmax(s.x, c.x), std::fmax(s.y, c.y)};
        // A frame under 4 pixels on either side is refused, and the previous crop frame stays.
        if (candidate.width() >= 4.0f && candidate.height() >= 4.0f) return candidate;
    }
    return std::nullopt;
}

CropOverlay crop_overlay(const FRect& frame, const ViewTransform& view, float w, float h) {
    CropOverlay out;
    const FRect f = normalized(frame);
    const ImVec2 i0 = view.to_screen({0.0f, 0.0f}), i1 = view.to_screen({w, h});
    const ImVec2 f0 = view.to_screen({f.min_x, f.min_y}), f1 = view.to_screen({f.max_x, f.max_y});
    // The strips above and below take the full image width and the side ones only the frame's
    // height, so no area is dimmed twice. A frame edge on or beyond the image edge makes its strip
    // empty or inverted, and the loop drops it.
    const FRect parts[4] = {
        {i0.x, i0.y, i1.x, f0.y}, {i0.x, f1.y, i1.x, i1.y}, {i0.x, f0.y, f0.x, f1.y}, {f1.x, f0.y, i1.x, f1.y}};
    for (const FRect& part : parts)
        if (part.min_x < part.max_x && part.min_y < part.max_y) out.dimmed.push_back(part);
    out.frame = FRect{f0.x, f0.y, f1.x, f1.y};
    const std::array<Handle, 8> handles = crop_handles(f);
    for (size_t i = 0; i < handles.size(); ++i) out.handles[i] = view.to_screen(handles[i].pos);
    // The floor at zero comes before the cast because converting a negative float to an unsigned
    // integer is undefined.
    const auto [kept_w, kept_h] =
        crop_result_size(f, static_cast<uint32_t>(std::fmax(w, 0.0f)), static_cast<uint32_t>(std::fmax(h, 0.0f)));
    out.label = std::to_string(kept_w) + " \xC3\x97 " + std::to_string(kept_h);
    return out;
}

FRect crop_label_rect(const FRect& screen_frame, ImVec2 text_size, float canvas_top) {
    // A frame top at 100 and text 14 high put the label at 76 to 96, just above the frame. With
    // the canvas top at 90 it starts at 94 instead and overlaps the frame.
    const float y = std::fmax(screen_frame.min_y - text_size.y - 10.0f, canvas_top + 4.0f);
    return FRect{screen_frame.min_x, y, screen_frame.min_x + text_size.x + 12.0f, y + text_size.y + 6.0f};
}
