#pragma once
// What the pointer does on the canvas: one pure step per frame from the widget's response facts to the new
// DragState and the edits of the document. The ImGui adapter (canvas.cpp) only gathers the facts.
#include <imgui.h>

#include <optional>

#include "annotation/item.h"
#include "app/app.h"
#include "app/canvas_view.h"

// One frame of the canvas widget as the toolkit reports it, in screen points. Only the primary button (draws,
// selects, moves) and the middle button (pans) start drags; a right drag is no drag.
struct PointerFacts {
    bool hovered = false;         // the widget is hovered or its rectangle holds the pointer
    bool drag_started = false;    // a held button passed the drag threshold this frame
    bool dragged = false;         // a drag is in progress (also in the frame it started)
    bool drag_stopped = false;    // the button of a drag was released or the widget lost it
    bool clicked = false;         // a primary release that never passed the drag threshold
    bool double_clicked = false;  // that release ended the second click of a double click
    std::optional<ImVec2> pointer;
    std::optional<ImVec2> press_origin;
    ImVec2 delta;  // pointer movement of the frame
    bool middle_down = false;
    bool dragged_by_middle = false;
    bool shift = false;
    bool pressed_while_typing = false;  // the press of this click ended a text edit
};

// The pointer's part of a canvas frame, after the painting and the cursor: press, drag, release, click and
// double-click, in that order.
void canvas_pointer(App& app, AppContext& ctx, const PointerFacts& facts);
// The pointer interaction in progress ends where it is, as at a release, except that an item being drawn is
// dropped (Escape).
void cancel_pointer_drag(App& app, AppContext& ctx);

// ---- The tools' rules, each by itself -------------------------------------------------------------------------

// The item a drag with the tool starts at p (image pixels), with a fresh id; none for Select, Text and Crop.
std::optional<Item> new_drawn_item(Tool tool, const Settings& settings, Point p);
// Colour of a new item of the tool from the settings' palette indices (clamped to the palette).
Color tool_color(Tool tool, const Settings& settings);

// The drawn item following the pointer; scale is the view's points per image pixel.
void update_drawn_item(Item& item, Point p, bool shift, float scale);
// The drawn item as it joins the document at the release, or none when it is too small to keep.
std::optional<Item> finish_drawn_item(Item item, float scale);

// A rectangle's corner handle dragged to p: the opposite corner stays, and the handle code follows the pointer
// into whichever corner it now is (a drag across the opposite corner flips the box and goes on).
struct BoxHandleDrag {
    Box box;
    uint8_t handle = 0;
};
BoxHandleDrag drag_box_handle(const Box& box, uint8_t handle, Point p);

// A callout's box centred on p at its size (the empty text's padded box): its top-left corner.
Point callout_box_pos(Point p, float size);
