// Stand-ins for what other parts of the editor define, so that the canvas links and its tests run. Removed when
// the parts are joined.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "annotation/hit_test.h"
#include "app/app.h"
#include "app/hits.h"
#include "app/paint_item.h"
#include "render/text.h"

ImFont* ui_font(FontFamily, float) { return ImGui::GetFont(); }

// Call this before the change it is meant to undo: the snapshot is the state to return to. A new
// edit also ends the redo chain, since the undone states no longer follow from the current one.
void push_undo(App& app) {
    if (!app.document) return;
    app.undo_stack.push_back(UndoState{app.document->items, app.document->image, app.document->canvas_margins});
    app.redo_stack.clear();
}

void mark_dirty(App& app, const AppContext& ctx) {
    if (!app.document) return;
    app.document->dirty = true;
    app.document->last_edit = ctx.now();
}

void end_text_edit(App& app) {
    // The id is taken out and cleared in one step, so editing ends even without a document, and a
    // second call finds nothing to do.
    const std::optional<uint64_t> id = std::exchange(app.editing, std::nullopt);
    if (!id || !app.document) return;
    auto& items = app.document->items;
    // Only the item that was being edited can go, and only if it is a text or callout with blank
    // text; blank items elsewhere stay.
    const auto blank = [&](const Item& item) {
        if (item.id != *id) return false;
        if (const auto* t = std::get_if<Text>(&item.kind)) return is_blank_text(t->text);
        if (const auto* c = std::get_if<Callout>(&item.kind)) return is_blank_text(c->text);
        return false;
    };
    if (std::erase_if(items, blank) > 0) {
        // A newest undo step that equals the remaining items would undo nothing visible in them,
        // so it goes too. With items [A], the snapshot holds [A]; a new text B gives [A, B], and
        // dropping the blank B brings back [A], which matches.
        if (!app.undo_stack.empty() && app.undo_stack.back().items == items) app.undo_stack.pop_back();
        if (app.selected == id) app.selected.reset();
    }
    app.document->dirty = true;
}

void grow_canvas_to_images(App&, AppContext&) {}
void crop_to_selection(App&, AppContext&) {}

void set_zoom_at(App& app, float zoom, std::optional<std::array<float, 2>>) {
    // Repeated zoom steps stop at the limits: 8.0 times 1.25 would be 10 and stays 8. An explicit
    // zoom also withdraws a pending fit request.
    app.zoom = std::clamp(zoom, 0.05f, 8.0f);
    app.fit_request = false;
}

std::optional<uint64_t> hit_test_items(const App& app, Point p, float tolerance) {
    if (!app.document) return std::nullopt;
    const auto& items = app.document->items;
    // Walking backwards lets the later item win where two overlap.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const Box b = item_bounds(*it, measure_text);
        // The test uses the bounding box, grown on each side with its edges included: x from 10 to
        // 50 with tolerance 4 accepts 6 to 54.
        if (p.x >= b.x0 - tolerance && p.x <= b.x1 + tolerance && p.y >= b.y0 - tolerance && p.y <= b.y1 + tolerance)
            return it->id;
    }
    return std::nullopt;
}

std::optional<HandleHit> hit_item_handle(const App& app, Point p, float radius) {
    if (!app.document || !app.selected) return std::nullopt;
    for (const Item& item : app.document->items) {
        if (item.id != *app.selected) continue;
        // The first handle in range wins, not the nearest, so the order of item_handles decides
        // where handles lie close together.
        for (const Handle& h : item_handles(item))
            if (std::hypot(h.pos.x - p.x, h.pos.y - p.y) <= radius) return HandleHit{item.id, h.code};
        break;
    }
    return std::nullopt;
}

// An earlier hit passes through unchanged, so a tip is looked for only when nothing else was
// found. A size of 10 gives the tip a reach of 16.
std::optional<HandleHit> hit_callout_tip(std::optional<HandleHit> earlier, const App& app, Point p, float size) {
    if (earlier) return earlier;
    if (!app.document || (app.tool != Tool::Select && app.tool != Tool::Callout)) return std::nullopt;
    const auto& items = app.document->items;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (const auto* c = std::get_if<Callout>(&it->kind))
            if (std::hypot(c->tip.x - p.x, c->tip.y - p.y) <= 1.6f * size) return HandleHit{it->id, 12};
    return std::nullopt;
}

bool is_callout(std::optional<uint64_t> hit, const App& app) {
    if (!hit || !app.document) return false;
    for (const Item& item : app.document->items)
        if (item.id == *hit) return std::holds_alternative<Callout>(item.kind);
    return false;
}

// The reach is twice the radius passed in, so radius 6 accepts a handle 12 away; of several in
// reach, the first in the span is returned.
std::optional<Handle> find_handle_near(std::span<const Handle> handles, Point p, float radius) {
    for (const Handle& h : handles)
        if (std::hypot(h.pos.x - p.x, h.pos.y - p.y) <= 2.0f * radius) return h;
    return std::nullopt;
}

Point snap_angle(Point, Point end, bool) { return end; }

std::vector<Point> simplify_polyline(std::span<const Point> points, float) { return {points.begin(), points.end()}; }

void paint_item(const App&, const CanvasView&, const Item&, std::vector<Shape>&) {}
void draw_shapes(ImDrawList*, std::span<const Shape>, ImDrawCallback) {}
