/*
 * Applies one frame's pointer facts to the App. The press chooses a DragState, each drag update
 * changes an item, the pan or the crop frame according to it, and the release takes the state out
 * and settles it. Moves and handle drags edit the document directly, so their undo snapshot is
 * pushed at the press, before the first change, and popped again if nothing came of it. A newly
 * drawn item lives only in the drag state until the release adds it to the document, and its
 * snapshot is pushed just before that.
 */
#include "app/canvas_pointer.h"

#include <algorithm>
#include <cmath>

#include "annotation/hit_test.h"
#include "annotation/text_measure.h"
#include "app/canvas_crop.h"
#include "app/canvas_text.h"
#include "app/commands.h"
#include "app/documents.h"
#include "app/hits.h"
#include "app/palettes.h"
#include "app/undo.h"
#include "history/stored_images.h"
#include "render/text.h"

namespace {

template <size_t N>
Color palette_entry(const std::array<PaletteColor, N>& palette, uint64_t index) {
    // An index past the end of the palette falls back to the last colour, so an out-of-range
    // setting can't read outside the array.
    return palette[std::min<uint64_t>(index, N - 1)].color;
}

// The result points into the given kind, so it holds only while that kind keeps its alternative.
// Image has a rect too but yields null here, as resizing it also needs the crop and the picture
// size.
Box* box_of(Kind& kind) {
    return std::visit(
        [](auto& k) -> Box* {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, Rect> || std::is_same_v<K, Ellipse> || std::is_same_v<K, Cover> ||
                          std::is_same_v<K, Blur>)
                return &k.rect;
            else return nullptr;
        },
        kind);
}

// Zero counts as positive, so a Shift drag straight along one axis still opens a square instead of
// a flat box.
float sign_of(float v) { return v < 0.0f ? -1.0f : 1.0f; }

float distance(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

void commit(App& app, const AppContext& ctx) { mark_dirty(app, ctx); }

// The item as the undo snapshot of the press holds it, to tell whether the drag changed anything.
const Item* item_before_press(const App& app, uint64_t id) {
    // The result points into the newest undo entry and must not be used after that entry is
    // popped.
    if (app.undo_stack.empty()) return nullptr;
    for (const Item& item : app.undo_stack.back().items)
        if (item.id == id) return &item;
    return nullptr;
}

void press(App& app, const PointerFacts& facts, const ViewTransform& view) {
    // This stands before all the early returns, so a press on a scroll bar or one that pans ends
    // the text edit too.
    end_text_edit(app);
    // The place where the button went down wins over the current pointer, which may have moved on
    // by the time the drag is reported and could miss a small handle.
    const std::optional<ImVec2> at = facts.press_origin ? facts.press_origin : facts.pointer;
    if (!at) return;
    const auto [w, h] = image_size(app);
    const float cw = w * view.scale, ch = h * view.scale;
    // The scroll bars are tested first and in screen points, so a press on a bar never grabs an
    // item beneath it. Panning comes next, ahead of the tools, and so works with each of them,
    // Crop included.
    if (const std::optional<bool> vertical = scroll_bar_at(app.canvas_rect, *at, cw, ch)) {
        app.drag = DragState{DragState::ScrollBar{*vertical}};
        return;
    }
    if (facts.middle_down || app.space_held || facts.dragged_by_middle) {
        app.drag = DragState{DragState::Panning{}};
        return;
    }
    const Point p = view.to_image(*at);
    const float unit = view.pick_unit();
    if (app.tool == Tool::Crop) {
        app.drag = crop_press(working_crop_frame(app.crop_frame, w, h), p, unit);
        return;
    }
    // Item handles are tested before the tool is looked at, so they can be dragged with a drawing
    // tool as well as with Select; only Crop has returned by now.
    const std::optional<HandleHit> handle = hit_callout_tip(hit_item_handle(app, p, 1.6f * unit), app, p, unit);
    if (handle) {
        app.selected = handle->id;
        push_undo(app);
        app.drag = DragState{DragState::DraggingHandle{handle->id, handle->code}};
        return;
    }
    if (app.tool == Tool::Select) {
        if (const std::optional<uint64_t> hit = hit_test_items(app, p, unit)) {
            app.selected = *hit;
            push_undo(app);
            app.drag = DragState{DragState::Moving{*hit, p, false}};
        } else {
            // A press on empty canvas with Select clears the selection and pans.
            app.selected.reset();
            app.drag = DragState{DragState::Panning{}};
        }
        return;
    }
    if (app.tool == Tool::Callout) {
        const std::optional<uint64_t> hit = hit_test_items(app, p, unit);
        // With the Callout tool, a press on an existing callout moves it; anywhere else the code
        // falls through and starts a new one.
        if (is_callout(hit, app)) {
            app.selected = *hit;
            push_undo(app);
            app.drag = DragState{DragState::Moving{*hit, p, false}};
            return;
        }
    }
    // The Text tool gets no item here, so its press starts no drag and the work is left to the
    // click.
    if (std::optional<Item> item = new_drawn_item(app.tool, app.settings, p))
        app.drag = DragState{DragState::Drawing{std::move(*item)}};
}

void drag_handle(App& app, DragState::DraggingHandle& handle, Point p, bool shift) {
    Item* item = find_item(app, handle.id);
    if (!item) return;
    if (auto* arrow = std::get_if<Arrow>(&item->kind)) {
        if (handle.handle == HANDLE_ARROW_A) arrow->a = p;
        else if (handle.handle == HANDLE_ARROW_B) arrow->b = p;
    } else if (Box* box = box_of(item->kind)) {
        const BoxHandleDrag moved = drag_box_handle(*box, handle.handle, p);
        *box = moved.box;
        // The stored code has to follow the corner under the pointer: once it has crossed the
        // fixed corner, the old code would pin the wrong corner on the next update.
        handle.handle = moved.handle;
    } else if (auto* callout = std::get_if<Callout>(&item->kind)) {
        if (handle.handle == HANDLE_CALLOUT_TIP) callout->tip = p;
    } else if (auto* image = std::get_if<Image>(&item->kind)) {
        // The picture size stays empty when the stored image can't be loaded, and the resize goes
        // ahead without it.
        std::optional<PictureSize> picture;
        if (const SharedBitmap stored = load_stored_image(image->src))
            picture = PictureSize{stored->width, stored->height};
        resize_by_handle(image->rect, image->crop, handle.handle, p, shift, picture);
    }
}

void drag(App& app, const PointerFacts& facts, const ViewTransform& view) {
    if (!facts.pointer) return;
    const Point p = view.to_image(*facts.pointer);
    // Plain names rather than a structured binding: the lambda below captures them, which clang before 16 refuses.
    const std::array<float, 2> size = image_size(app);
    const float w = size[0], h = size[1];
    std::visit(
        [&](auto& state) {
            using S = std::decay_t<decltype(state)>;
            if constexpr (std::is_same_v<S, DragState::Drawing>) {
                update_drawn_item(state.item, p, facts.shift, view.scale);
            } else if constexpr (std::is_same_v<S, DragState::Moving>) {
                const float dx = p.x - state.last.x, dy = p.y - state.last.y;
                // Each update shifts the item by the step since the last one, so the position must
                // be advanced here or earlier steps would be applied again.
                state.last = p;
                state.moved = true;
                if (Item* item = find_item(app, state.id)) kind_translate(item->kind, dx, dy);
            } else if constexpr (std::is_same_v<S, DragState::DraggingHandle>) {
                drag_handle(app, state, p, facts.shift);
            } else if constexpr (std::is_same_v<S, DragState::Panning>) {
                // Panning subtracts the pointer step so that the image follows the pointer. The
                // scroll bar below adds it, scaled by content over canvas size: with an image 2000
                // high in a canvas of 500, a step of 10 scrolls 40.
                app.pan[0] -= facts.delta.x;
                app.pan[1] -= facts.delta.y;
                clamp_app_pan(app);
            } else if constexpr (std::is_same_v<S, DragState::ScrollBar>) {
                const float cw = w * view.scale, ch = h * view.scale;
                if (state.vertical) app.pan[1] += facts.delta.y * ch / app.canvas_rect.height();
                else app.pan[0] += facts.delta.x * cw / app.canvas_rect.width();
                clamp_app_pan(app);
            } else if constexpr (std::is_same_v<S, DragState::CropResize> || std::is_same_v<S, DragState::CropMove> ||
                                 std::is_same_v<S, DragState::CropNew>) {
                // crop_drag gets the same drag that is being visited. It may advance the move
                // position in place but must not assign another alternative, which would leave the
                // visited state dangling.
                if (std::optional<FRect> frame = crop_drag(app.drag, working_crop_frame(app.crop_frame, w, h), p, w, h))
                    app.crop_frame = *frame;
            }
        },
        app.drag.state);
}

void release(App& app, AppContext& ctx, float scale) {
    // The drag is reset before anything else, so each early return below also leaves the App
    // without one.
    DragState finished = std::exchange(app.drag, DragState{});
    if (auto* handle = std::get_if<DragState::DraggingHandle>(&finished.state)) {
        Item* item = find_item(app, handle->id);
        if (!item) return;
        // The box is put in order before the comparison below, which looks at the item as it will
        // be kept.
        if (Box* box = box_of(item->kind)) *box = normalized_box(*box);
        if (auto* image = std::get_if<Image>(&item->kind)) image->rect = normalized_box(image->rect);
        // A handle grabbed and let go where it was changes nothing and so is no step of its own.
        const Item* before = item_before_press(app, handle->id);
        if (before && *before == *item) {
            app.undo_stack.pop_back();
            return;
        }
        grow_canvas_to_images(app, ctx);
        commit(app, ctx);
    } else if (const auto* moving = std::get_if<DragState::Moving>(&finished.state)) {
        if (moving->moved) {
            grow_canvas_to_images(app, ctx);
            commit(app, ctx);
        } else if (!app.undo_stack.empty()) {
            // No update came between press and release, so the snapshot pushed by the press is
            // dropped and undo gains no empty step.
            app.undo_stack.pop_back();
        }
    } else if (auto* drawing = std::get_if<DragState::Drawing>(&finished.state)) {
        if (!app.document) return;
        // A shape too small to keep ends here, before push_undo, and leaves neither an item nor an
        // undo step.
        std::optional<Item> item = finish_drawn_item(std::move(drawing->item), scale);
        if (!item) return;
        push_undo(app);
        // The id and kind are read now because the item is moved from when it joins the list.
        const uint64_t id = item->id;
        const bool callout = std::holds_alternative<Callout>(item->kind);
        app.document->items.push_back(std::move(*item));
        app.selected = id;
        if (callout) start_text_edit(app, id);
        commit(app, ctx);
    }
}

void click(App& app, AppContext& ctx, const PointerFacts& facts, const ViewTransform& view) {
    if (!facts.pointer) return;
    const Point q = view.to_image(*facts.pointer);
    switch (app.tool) {
        case Tool::Crop: return;
        case Tool::Text:
        case Tool::Callout: text_tool_click(app, ctx, q, view.pick_unit()); return;
        default: break;
    }
    // The press already ended the edit (the text field lost the focus to the canvas): this click only ends it.
    if (app.editing || facts.pressed_while_typing) {
        end_text_edit(app);
        return;
    }
    // A click that hits nothing clears the selection.
    app.selected = hit_test_items(app, q, view.pick_unit());
}

void double_click(App& app, AppContext& ctx, const PointerFacts& facts, const ViewTransform& view) {
    // With the Crop tool a double click applies the crop wherever the pointer is.
    if (app.tool == Tool::Crop) {
        crop_to_selection(app, ctx);
        return;
    }
    if (!facts.pointer || !app.document) return;
    const std::optional<uint64_t> hit = hit_test_items(app, view.to_image(*facts.pointer), view.pick_unit());
    if (!hit) return;
    const Item* item = find_item(app, *hit);
    if (item && (std::holds_alternative<Text>(item->kind) || std::holds_alternative<Callout>(item->kind))) {
        // The snapshot is taken before the edit starts, so it holds the text as it was.
        push_undo(app);
        start_text_edit(app, *hit);
    }
}

}  // namespace

Color tool_color(Tool tool, const Settings& settings) {
    switch (tool) {
        case Tool::Highlight: return palette_entry(HIGHLIGHT_COLORS, settings.hl_color);
        case Tool::Cover: return palette_entry(COVER_COLORS, settings.cover_color);
        default: return palette_entry(PEN_COLORS, settings.color);
    }
}

// Centres the box of a still empty callout on p: if that box measures 40 by 20, p at (100, 50)
// gives (80, 40).
Point callout_box_pos(Point p, float size) {
    const BoxSize box = text_box_size("", size, true, measure_text);
    return {p.x - box.width / 2.0f, p.y - box.height / 2.0f};
}

std::optional<Item> new_drawn_item(Tool tool, const Settings& s, Point p) {
    const Color color = tool_color(tool, s);
    // The box starts with no size. Its first corner stays the anchor while update_drawn_item moves
    // the second, so it may be inverted until finish_drawn_item puts it in order.
    const Box at{p.x, p.y, p.x, p.y};
    switch (tool) {
        case Tool::Highlight: return new_item(Pen{{p}, true}, color, s.hl_width);
        case Tool::Pen: return new_item(Pen{{p}, false}, color, s.width);
        case Tool::Arrow: return new_item(Arrow{p, p}, color, s.width);
        case Tool::Rect: return new_item(Rect{at, s.rounded}, color, s.width);
        case Tool::Ellipse: return new_item(Ellipse{at}, color, s.width);
        case Tool::Cover: return new_item(Cover{at}, color, s.width);
        case Tool::Blur: return new_item(Blur{at, s.blur}, color, s.width);
        // The tip stays at the press point, and later updates move only the box away from it.
        case Tool::Callout: return new_item(Callout{callout_box_pos(p, s.text_size), p, "", s.text_size}, color, 0.0f);
        case Tool::Select:
        case Tool::Text:
        case Tool::Crop: break;
    }
    return std::nullopt;
}

void update_drawn_item(Item& item, Point p, bool shift, float scale) {
    if (auto* pen = std::get_if<Pen>(&item.kind)) {
        if (pen->points.empty()) {
            pen->points.push_back(p);
        } else if (shift) {
            // Shift keeps the first point and the current one, which makes a straight line and
            // discards the stroke drawn in between.
            pen->points.resize(1);
            pen->points.push_back(p);
        } else if (distance(pen->points.back(), p) >= 1.5f / std::fmax(scale, 0.01f)) {
            pen->points.push_back(p);
        }
    } else if (auto* arrow = std::get_if<Arrow>(&item.kind)) {
        arrow->b = snap_angle(arrow->a, p, shift);
    } else if (Box* box = box_of(item.kind)) {
        if (shift) {
            const float dx = p.x - box->x0, dy = p.y - box->y0;
            // The longer side sets both: dx of -30 and dy of 10 give a square of 30 going left and
            // down from the anchor.
            const float m = std::fmax(std::fabs(dx), std::fabs(dy));
            box->x1 = box->x0 + m * sign_of(dx);
            box->y1 = box->y0 + m * sign_of(dy);
        } else {
            box->x1 = p.x;
            box->y1 = p.y;
        }
    } else if (auto* callout = std::get_if<Callout>(&item.kind)) {
        callout->pos = callout_box_pos(p, callout->size);
    }
}

std::optional<Item> finish_drawn_item(Item item, float scale) {
    if (auto* pen = std::get_if<Pen>(&item.kind)) {
        // The tolerance is in screen terms, 0.3 image pixels at scale 2, so strokes drawn zoomed
        // in keep finer detail. Strokes of one or two points have nothing to simplify and are kept
        // as they are.
        if (pen->points.size() >= 3) pen->points = simplify_polyline(pen->points, 0.6f / std::fmax(scale, 0.05f));
        return item;
    }
    if (const auto* arrow = std::get_if<Arrow>(&item.kind)) {
        // This limit and the one for boxes are in image pixels, so what is kept doesn't depend on
        // the zoom.
        if (distance(arrow->a, arrow->b) > 4.0f) return item;
        return std::nullopt;
    }
    if (Box* box = box_of(item.kind)) {
        *box = normalized_box(*box);
        // Both sides must exceed 2 pixels; a box of 100 by 2 is dropped.
        if (box->x1 - box->x0 > 2.0f && box->y1 - box->y0 > 2.0f) return item;
        return std::nullopt;
    }
    if (std::holds_alternative<Callout>(item.kind)) return item;
    return std::nullopt;
}

BoxHandleDrag drag_box_handle(const Box& box, uint8_t handle, Point p) {
    const Box n = normalized_box(box);
    // The corner opposite the handle stays fixed, and the new box is spanned between it and the
    // pointer. An unknown code returns the box untouched.
    Point fixed;
    switch (handle) {
        case HANDLE_TOP_LEFT: fixed = {n.x1, n.y1}; break;
        case HANDLE_TOP_RIGHT: fixed = {n.x0, n.y1}; break;
        case HANDLE_BOTTOM_RIGHT: fixed = {n.x0, n.y0}; break;
        case HANDLE_BOTTOM_LEFT: fixed = {n.x1, n.y0}; break;
        default: return {box, handle};
    }
    const Box moved{std::fmin(fixed.x, p.x), std::fmin(fixed.y, p.y), std::fmax(fixed.x, p.x), std::fmax(fixed.y, p.y)};
    // The pointer is always one corner of the new box, and the nearer edges tell which. Dragging
    // the top-left of a box from (0, 0) to (10, 10) out to (15, 4) gives (10, 4) to (15, 10) with
    // the pointer at the top right; that code again fixes (10, 10) on the next update.
    const bool left = p.x - moved.x0 < moved.x1 - p.x;
    const bool top = p.y - moved.y0 < moved.y1 - p.y;
    const uint8_t code =
        left ? (top ? HANDLE_TOP_LEFT : HANDLE_BOTTOM_LEFT) : (top ? HANDLE_TOP_RIGHT : HANDLE_BOTTOM_RIGHT);
    return {moved, code};
}

// An unfinished drawing isn't in the document yet, so it can simply be discarded. Other drags have
// already changed the App and are settled as if the button had been let go.
void cancel_pointer_drag(App& app, AppContext& ctx) {
    if (app.drag.drawing()) app.drag = DragState{};
    else release(app, ctx, view_transform(app).scale);
}

void canvas_pointer(App& app, AppContext& ctx, const PointerFacts& facts) {
    // The view is taken once, so all steps of this frame convert the pointer alike even if the
    // drag pans. Their order matters when events share a frame: a drag needs the state set by the
    // press, and the release must come after the last update.
    const ViewTransform view = view_transform(app);
    if (facts.drag_started) press(app, facts, view);
    if (facts.dragged) drag(app, facts, view);
    if (facts.drag_stopped) release(app, ctx, view.scale);
    if (facts.clicked) click(app, ctx, facts, view);
    if (facts.double_clicked) double_click(app, ctx, facts, view);
}
