/*
 * Decides how pointer, key and timer events change the overlay's model: the hovered rectangle, the
 * selection, the drag under way and the final result. A press stores one of the drag kinds, moves
 * act on the kind stored, and the release resets it and lays out the toolbar, which stays empty
 * while a rectangle is being shaped. The handlers paint nothing themselves; they return an effect
 * that asks for a repaint or for the release of the mouse capture, and they set model.result once
 * the user has decided. All points and rectangles are in screen coordinates. Modifier keys, child
 * windows and DPI are asked for through OverlayEnv, whose callbacks may be unset.
 */
#include "overlay/overlay_model.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "hook/hook_mode.h"
#include "overlay/overlay_layout.h"

namespace {

// Ends the descent even if child_at leads back and forth between two windows, which the check for
// an unchanged handle does not notice.
constexpr int MAX_CHILD_DEPTH = 12;
// A part must reach both sizes. Smaller children, such as single buttons, leave the choice with
// the pane around them.
constexpr int32_t MIN_PART_WIDTH = 80;
constexpr int32_t MIN_PART_HEIGHT = 60;
// A press that travels no further than this in x and in y is a click.
constexpr int32_t CLICK_SLOP_PX = 3;
// Smaller selections are not made by a drag or click; a resize to this or less drops the selection.
constexpr int32_t MIN_SELECTION_PX = 4;

// A callback that is not set counts as a key that is not pressed.
bool held(const std::function<bool()>& key) { return key && key(); }

int32_t width_of(const ScreenRect& r) { return r.right - r.left; }
int32_t height_of(const ScreenRect& r) { return r.bottom - r.top; }

bool contains(const ScreenRect& r, OverlayPoint p) { return rect_contains(r, p.x, p.y); }

// A middle coordinate in the selection's own arithmetic: the sum may not fit 32 bits after many arrow presses.
int32_t middle(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} + b) / 2); }

// Rectangles that do not meet give an inverted result, not an empty one: 0..10 and 20..30 become
// left 20, right 10, width -10. A test for a minimum size rejects it.
ScreenRect intersect(const ScreenRect& a, const ScreenRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Equal edges count as covering, so a child exactly as large as its window is left out too.
bool covers(const ScreenRect& outer, const ScreenRect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// Holds value in [low, high]; when the limits cross (a selection larger than the screen) low wins, so the
// selection is pinned to the screen's left or top instead of jumping between the limits.
int32_t hold_between(int64_t value, int64_t low, int64_t high) {
    // The order matters: max comes last so that low wins. A selection 2000 wide on a screen from 0
    // to 1920 has high = -80 and ends at 0. std::clamp is not defined for crossed limits.
    return static_cast<int32_t>(std::max(std::min(value, high), low));
}

// The nearest edge closer than reach, the earlier on a tie; value when none is.
int32_t snap_coordinate(int32_t value, const std::vector<int32_t>& edges, int64_t reach) {
    int32_t snapped = value;
    // Starting from reach makes the limit exclusive. With value 100, reach 11 and the edges 108
    // and 95, first 108 is taken at distance 8, then 95 at distance 5; an edge at 111 would not
    // count.
    int64_t best = reach;
    for (int32_t edge : edges) {
        const int64_t distance = std::llabs(int64_t{edge} - value);
        if (distance < best) {
            best = distance;
            snapped = edge;
        }
    }
    return snapped;
}

// The part of the top-level window under the cursor: descends through child windows and keeps the deepest one
// that is big enough to be a pane, leaving out children that cover the whole window (frames, containers).
ScreenRect window_part_at(const WindowRect& top_window, OverlayPoint cursor, const OverlayEnv& env) {
    const ScreenRect top_rect = rect_of_window(top_window);
    std::optional<ScreenRect> candidate;
    uintptr_t current = top_window.hwnd;
    for (int level = 0; level < MAX_CHILD_DEPTH && env.child_at; ++level) {
        const std::optional<ChildWindow> child = env.child_at(current, cursor);
        // No child, or the window itself again, means that the bottom has been reached.
        if (!child || child->hwnd == 0 || child->hwnd == current) break;
        // Must come before the continue below: a container that covers the window is not a
        // candidate but still has to be entered, and otherwise the next round would ask the same
        // window again.
        current = child->hwnd;
        if (!child->rect || covers(*child->rect, top_rect)) continue;
        // Clipped first, because a child can reach beyond its window; size and cursor are then
        // tested on the part within it.
        const ScreenRect part = intersect(*child->rect, top_rect);
        if (width_of(part) >= MIN_PART_WIDTH && height_of(part) >= MIN_PART_HEIGHT && contains(part, cursor))
            candidate = part;
    }
    // A child that is too small does not erase an earlier candidate: for a button of 70 x 25 in a
    // pane of 600 x 400 the pane is returned.
    return candidate.value_or(top_rect);
}

// A side of 4 pixels passes and one of 3 does not. Inverted rectangles fail as well, since their
// width or height is negative.
std::optional<ScreenRect> rect_if_big_enough(const ScreenRect& rect) {
    if (width_of(rect) < MIN_SELECTION_PX || height_of(rect) < MIN_SELECTION_PX) return std::nullopt;
    return rect;
}

OverlayEffect repaint() { return {.repaint = true}; }

// The hovered rectangle is found again at once, so something is highlighted before the next
// pointer move. It is looked up at model.cursor, which has to be current by then.
void drop_selection(OverlayModel& model, const OverlayEnv& env) {
    model.selection.reset();
    model.toolbar.clear();
    update_hovered_window(model, env);
}

// Does not check that anything is selected; both callers do so first.
void confirm(OverlayModel& model) {
    switch (model.mode) {
        case CaptureMode::Screenshot: model.result = model.default_action; break;
        case CaptureMode::Scrolling: model.result = OverlayResult::StartScrolling; break;
        default: model.result = OverlayResult::StartRecording; break;
    }
}

// The selection edges that a handle drags: x of handles 0, 6, 7 is left, of 2, 3, 4 right; y of 0, 1, 2 is top,
// of 4, 5, 6 bottom.
ScreenRect resized(const ScreenRect& start, int handle, OverlayPoint q) {
    // The edges that the handle does not move stay at the values from the start of the drag.
    int32_t left = start.left, top = start.top, right = start.right, bottom = start.bottom;
    if (handle == 0 || handle == 6 || handle == 7) left = q.x;
    if (handle == 2 || handle == 3 || handle == 4) right = q.x;
    if (handle == 0 || handle == 1 || handle == 2) top = q.y;
    if (handle == 4 || handle == 5 || handle == 6) bottom = q.y;
    // Puts the edges in order when the pointer crosses the opposite side: {100, 100, 300, 200}
    // dragged by handle 3 to x = 60 becomes {60, 100, 100, 200}. The handle number stays valid
    // because each move begins again from the start rectangle.
    return rect_from_points({left, top}, {right, bottom});
}

OverlayCursor cursor_of_handle(int handle) {
    // Opposite handles are four apart and stretch along the same axis, so 0 and 4 share a cursor,
    // as do 3 and 7.
    switch (handle % 4) {
        case 0: return OverlayCursor::SizeNwse;
        case 1: return OverlayCursor::SizeNs;
        case 2: return OverlayCursor::SizeNesw;
        default: return OverlayCursor::SizeWe;
    }
}

// Ctrl+C and Ctrl+S: the hovered rectangle counts when nothing is selected yet.
void take_with(OverlayModel& model, OverlayResult result) {
    if (model.mode != CaptureMode::Screenshot) return;
    // Stored as the selection so that a result of Copy or Save comes with an area. With nothing
    // hovered either, no result is set.
    if (!model.selection) model.selection = model.hovered;
    if (model.selection) model.result = result;
}

void arrow_key(OverlayModel& model, const OverlayEnv& env, uint32_t vk, uint32_t bits) {
    if (!model.selection) return;
    ScreenRect& sel = *model.selection;
    // Ctrl makes the step 10 pixels, both for moving and for resizing with Shift.
    const int32_t step = (bits & OVERLAY_KEY_CTRL) ? 10 : 1;
    const int32_t dx = vk == OVERLAY_VK_LEFT ? -step : vk == OVERLAY_VK_RIGHT ? step : 0;
    const int32_t dy = vk == OVERLAY_VK_UP ? -step : vk == OVERLAY_VK_DOWN ? step : 0;
    if (bits & OVERLAY_KEY_SHIFT) {
        // Only the edge that the key moves is held, so a thin selection taken from a window keeps its height.
        if (dx != 0) sel.right = std::max(sel.right + dx, sel.left + MIN_SELECTION_PX);
        // With top 100 and bottom 106, Ctrl+Shift+Up asks for 96 and gets 104. The top and left
        // edges stay where they are.
        if (dy != 0) sel.bottom = std::max(sel.bottom + dy, sel.top + MIN_SELECTION_PX);
    } else {
        sel = {sel.left + dx, sel.top + dy, sel.right + dx, sel.bottom + dy};
    }
    // The buttons hold absolute positions and would otherwise stay behind when the selection
    // moves.
    layout_overlay_toolbar(model, env);
}

}  // namespace

// A pressed toolbar button does not count: the toolbar has to stay in place until the release is
// compared with the press.
bool is_shaping(const OverlayDrag& drag) {
    return std::holds_alternative<DragNewRect>(drag) || std::holds_alternative<DragMove>(drag) ||
           std::holds_alternative<DragResize>(drag);
}

OverlayModel make_overlay_model(ScreenRect screen, std::vector<WindowRect> windows, std::vector<MonitorRect> monitors,
                                CaptureMode mode, const Settings& settings) {
    OverlayModel model;
    model.snap_x.reserve(2 * (windows.size() + monitors.size()));
    model.snap_y.reserve(2 * (windows.size() + monitors.size()));
    // Window edges go in before monitor edges, and snap_coordinate keeps the earlier one on a tie,
    // so a window wins over a monitor at equal distance.
    for (const WindowRect& w : windows) {
        model.snap_x.insert(model.snap_x.end(), {w.left, w.right});
        model.snap_y.insert(model.snap_y.end(), {w.top, w.bottom});
    }
    for (const MonitorRect& m : monitors) {
        model.snap_x.insert(model.snap_x.end(), {m.left, m.right});
        model.snap_y.insert(model.snap_y.end(), {m.top, m.bottom});
    }
    // Moved only after both loops have read the edges out of them.
    model.windows = std::move(windows);
    model.monitors = std::move(monitors);
    model.screen = screen;
    model.window_snap = settings.window_snap;
    model.mode = mode;
    model.default_action = settings.open_editor_after_capture ? OverlayResult::Edit : OverlayResult::Copy;
    return model;
}

// Takes any two opposite corners, so a drag up or to the left gives a proper rectangle too.
ScreenRect rect_from_points(OverlayPoint a, OverlayPoint b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Clockwise from the top-left corner. resized and cursor_of_handle depend on these indices, so the
// order must not change without them.
std::array<OverlayPoint, 8> selection_handle_points(const ScreenRect& r) {
    const int32_t mx = middle(r.left, r.right), my = middle(r.top, r.bottom);
    return {{{r.left, r.top},
             {mx, r.top},
             {r.right, r.top},
             {r.right, my},
             {r.right, r.bottom},
             {mx, r.bottom},
             {r.left, r.bottom},
             {r.left, my}}};
}

OverlayPoint snap_point(const OverlayModel& model, const OverlayEnv& env, OverlayPoint point) {
    if (!model.window_snap || held(env.alt_down)) return point;
    // At 144 DPI the reach is 10 * 144 / 96 + 1 = 16, so an edge up to 15 pixels away attracts the
    // point.
    const uint32_t dpi = env.dpi_at ? env.dpi_at(point) : 0;
    // Closer than 11 pixels at 96 DPI; an unknown DPI counts as 96.
    const int64_t reach = dpi == 0 ? 11 : int64_t{10} * dpi / 96 + 1;
    // Both axes snap on their own, so a corner can take its x from one window and its y from
    // another.
    return {snap_coordinate(point.x, model.snap_x, reach), snap_coordinate(point.y, model.snap_y, reach)};
}

void update_hovered_window(OverlayModel& model, const OverlayEnv& env) {
    // Scrolling captures want a pane more often than a whole window, so there Ctrl means the opposite.
    const bool part_modifier = (model.mode == CaptureMode::Scrolling) != held(env.ctrl_down);
    const OverlayPoint cursor = model.cursor;
    // The first match is taken, so where windows overlap the order of the list decides which one
    // is hovered.
    const auto window = std::find_if(model.windows.begin(), model.windows.end(), [&](const WindowRect& w) {
        return rect_contains(rect_of_window(w), cursor.x, cursor.y);
    });
    if (window != model.windows.end()) {
        const ScreenRect found = part_modifier ? window_part_at(*window, cursor, env) : rect_of_window(*window);
        // A window can hang over the screen's edge, where there are no pixels to capture.
        model.hovered = intersect(found, model.screen);
        return;
    }
    const auto monitor = std::find_if(model.monitors.begin(), model.monitors.end(),
                                      [&](const MonitorRect& m) { return contains(m, cursor); });
    // Outside all windows a monitor is offered, and outside all monitors the whole screen, so
    // hovered has a value after each call.
    model.hovered = monitor != model.monitors.end() ? *monitor : model.screen;
}

std::optional<int> hit_selection_handle(const OverlayModel& model, const OverlayEnv& env, OverlayPoint point) {
    if (!model.selection) return std::nullopt;
    const ScreenRect& sel = *model.selection;
    const OverlayScale scale = overlay_scale_at(env, {middle(sel.left, sel.right), sel.bottom});
    // The grab area is a little larger than the drawn handle (5 px) so it is easy to hit.
    const int64_t reach = scale.rounded(5) + scale.px(4);
    // At 96 DPI the reach is 5 + 4 = 9 in each direction. On a small selection these areas
    // overlap, and the handle with the lowest number wins.
    const auto points = selection_handle_points(sel);
    for (int handle = 0; handle < 8; ++handle) {
        const OverlayPoint h = points[static_cast<size_t>(handle)];
        if (std::llabs(int64_t{point.x} - h.x) <= reach && std::llabs(int64_t{point.y} - h.y) <= reach) return handle;
    }
    return std::nullopt;
}

std::optional<size_t> toolbar_button_at(const OverlayModel& model, OverlayPoint point) {
    // While a rectangle is shaped the pointer may pass over the toolbar's place without a button
    // reacting.
    if (is_shaping(model.drag)) return std::nullopt;
    for (size_t i = 0; i < model.toolbar.size(); ++i)
        if (contains(model.toolbar[i].rect, point)) return i;
    return std::nullopt;
}

bool over_toolbar_button(const OverlayModel& model, OverlayPoint point) {
    return toolbar_button_at(model, point).has_value();
}

OverlayEffect overlay_mouse_down(OverlayModel& model, const OverlayEnv& env, OverlayPoint point) {
    model.cursor = point;
    // Asked first because the toolbar can lie inside the selection or over a handle, where the
    // press would otherwise start a move or a resize.
    if (const auto button = toolbar_button_at(model, point)) {
        // The button's result is kept, not its index, and the release compares results. Nothing
        // visible has changed, so no repaint is asked for.
        model.drag = DragToolbarPressed{model.toolbar[*button].result};
        return {};
    }
    if (model.selection) {
        // Handles come before the inside test because their grab areas reach into the selection.
        if (const auto handle = hit_selection_handle(model, env, point)) {
            model.drag = DragResize{*handle, *model.selection};
            model.toolbar.clear();
            return repaint();
        }
        if (contains(*model.selection, point)) {
            model.drag = DragMove{point, *model.selection};
            model.toolbar.clear();
            return repaint();
        }
        // A press outside gives up the old selection and goes on below as the start of a new one.
        // The hovered rectangle is refreshed here because a plain click will select it.
        drop_selection(model, env);
    }
    model.drag = DragNewRect{.moved = false, .anchor = snap_point(model, env, point)};
    return repaint();
}

OverlayEffect overlay_mouse_move(OverlayModel& model, const OverlayEnv& env, OverlayPoint point) {
    model.cursor = point;
    // Once set, moved stays set for the rest of the drag, so going back to the anchor does not
    // turn it into a click.
    if (auto* draw = std::get_if<DragNewRect>(&model.drag)) {
        if (!draw->moved && (std::llabs(int64_t{point.x} - draw->anchor.x) > CLICK_SLOP_PX ||
                             std::llabs(int64_t{point.y} - draw->anchor.y) > CLICK_SLOP_PX))
            draw->moved = true;
    } else if (const auto* move = std::get_if<DragMove>(&model.drag)) {
        // Calculated from the start rectangle and not from the last position, so an overshoot is
        // not lost. With left 100 and a press at 150, a pointer at 20 asks for -30 and is held at
        // 0, and back at 60 it gives 10.
        const ScreenRect& start = move->start;
        const int32_t w = width_of(start), h = height_of(start);
        const int32_t left = hold_between(int64_t{start.left} + point.x - move->press.x, model.screen.left,
                                          int64_t{model.screen.right} - w);
        const int32_t top = hold_between(int64_t{start.top} + point.y - move->press.y, model.screen.top,
                                         int64_t{model.screen.bottom} - h);
        model.selection = ScreenRect{left, top, left + w, top + h};
    } else if (const auto* resize = std::get_if<DragResize>(&model.drag)) {
        model.selection = resized(resize->start, resize->handle, snap_point(model, env, point));
    } else {
        // With a selection present the hovered rectangle is not needed, and during a press on a
        // button it must not change.
        if (std::holds_alternative<DragNone>(model.drag) && !model.selection) update_hovered_window(model, env);
        model.hovered_button = toolbar_button_at(model, point);
    }
    return repaint();
}

OverlayEffect overlay_mouse_up(OverlayModel& model, const OverlayEnv& env, OverlayPoint point) {
    model.cursor = point;
    // Reset before anything else, since layout_overlay_toolbar and toolbar_button_at do nothing
    // while a rectangle counts as being shaped. The old state is read from the copy.
    const OverlayDrag previous = std::exchange(model.drag, DragNone{});
    if (const auto* draw = std::get_if<DragNewRect>(&previous)) {
        // A click without a drag takes the hovered rectangle, or the whole screen if there is
        // none.
        const ScreenRect spanned = draw->moved ? rect_from_points(draw->anchor, snap_point(model, env, point))
                                               : model.hovered.value_or(model.screen);
        if (auto rect = rect_if_big_enough(spanned)) model.selection = rect;
    } else if (std::holds_alternative<DragResize>(previous)) {
        if (model.selection &&
            (width_of(*model.selection) <= CLICK_SLOP_PX || height_of(*model.selection) <= CLICK_SLOP_PX))
            drop_selection(model, env);
    } else if (const auto* pressed = std::get_if<DragToolbarPressed>(&previous)) {
        // Letting go elsewhere cancels the press, so a user can slide off a button pressed by
        // mistake.
        const auto button = toolbar_button_at(model, point);
        if (button && model.toolbar[*button].result == pressed->result) {
            // Cancel works without a selection; the other results need an area.
            if (pressed->result == OverlayResult::Cancel || model.selection) model.result = pressed->result;
            return {};
        }
    }
    // The buttons must be placed before the next line can find the one under the pointer.
    layout_overlay_toolbar(model, env);
    model.hovered_button = toolbar_button_at(model, point);
    return repaint();
}

OverlayEffect overlay_double_click(OverlayModel& model, const OverlayEnv& env, OverlayPoint point) {
    // Buttons are excepted because the toolbar can lie inside the selection, where two quick
    // clicks on one would otherwise confirm the default action.
    if (model.selection && contains(*model.selection, point) && !over_toolbar_button(model, point)) {
        confirm(model);
        return {};
    }
    // Windows sends the double-click message in place of the second button-down, so elsewhere it
    // has to act as a press or that press would be lost.
    return overlay_mouse_down(model, env, point);
}

OverlayEffect overlay_right_button_up(OverlayModel& model) {
    // Cancels in any state, even in the middle of a drag.
    model.result = OverlayResult::Cancel;
    return {};
}

OverlayEffect overlay_timer_tick(OverlayModel& model, const OverlayEnv& env) {
    // Only while hovering: a held or released Ctrl changes the hovered rectangle without a pointer move.
    if (model.selection || !std::holds_alternative<DragNone>(model.drag)) return {};
    const std::optional<ScreenRect> before = model.hovered;
    update_hovered_window(model, env);
    // Repaints only on a change, so a resting pointer does not cause a repaint at each tick.
    return {.repaint = !before || before != model.hovered};
}

OverlayEffect overlay_key_action(OverlayModel& model, const OverlayEnv& env, uint32_t vk, uint32_t bits) {
    OverlayEffect effect = repaint();
    const bool ctrl = (bits & OVERLAY_KEY_CTRL) != 0;
    switch (vk) {
        case OVERLAY_VK_ENTER:
            // Enter works in two steps: the first adopts the hovered rectangle and shows the
            // toolbar, the second confirms.
            if (model.selection) {
                confirm(model);
            } else if (model.hovered) {
                model.selection = model.hovered;
                layout_overlay_toolbar(model, env);
            }
            break;
        case OVERLAY_VK_ESCAPE:
            // Escape first ends a running drag and only without one cancels the capture. A moved
            // or resized selection keeps the place it has reached; it does not go back to where
            // the drag began.
            if (!std::holds_alternative<DragNone>(model.drag)) {
                model.drag = DragNone{};
                effect.release_capture = true;
                layout_overlay_toolbar(model, env);
            } else {
                model.result = OverlayResult::Cancel;
            }
            break;
        // Virtual-key codes of letters equal the capital ASCII letters, whether or not Shift is
        // held.
        case 'A':
            if (ctrl) {
                model.selection = model.screen;
                layout_overlay_toolbar(model, env);
            }
            break;
        case 'C':
            if (ctrl) take_with(model, OverlayResult::Copy);
            break;
        case 'S':
            if (ctrl) take_with(model, OverlayResult::Save);
            break;
        case OVERLAY_VK_LEFT:
        case OVERLAY_VK_RIGHT:
        case OVERLAY_VK_UP:
        case OVERLAY_VK_DOWN: arrow_key(model, env, vk, bits); break;
        default: break;
    }
    return effect;
}

// Tests in the same order as overlay_mouse_down, so the cursor announces what a press would do. A
// running resize or move keeps its own cursor wherever the pointer goes.
OverlayCursor overlay_cursor(const OverlayModel& model, const OverlayEnv& env, OverlayPoint point) {
    if (over_toolbar_button(model, point)) return OverlayCursor::Hand;
    if (const auto* resize = std::get_if<DragResize>(&model.drag)) return cursor_of_handle(resize->handle);
    if (std::holds_alternative<DragMove>(model.drag)) return OverlayCursor::SizeAll;
    // Covers drawing a new rectangle and a press that has slid off its button; below this line a
    // selection exists.
    if (!std::holds_alternative<DragNone>(model.drag) || !model.selection) return OverlayCursor::Cross;
    if (const auto handle = hit_selection_handle(model, env, point)) return cursor_of_handle(*handle);
    return contains(*model.selection, point) ? OverlayCursor::SizeAll : OverlayCursor::Cross;
}
