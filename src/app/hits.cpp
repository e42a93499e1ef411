#include "app/hits.h"

#include <cmath>
#include <span>

#include "app/canvas_previews.h"

std::optional<uint64_t> hit_test_items(const App& app, Point p, float tolerance) {
    if (!app.document) return std::nullopt;
    // The same answer as over the whole list, but only the items whose bounds, grown by the farthest any kind
    // reaches beyond them (stroke, 1.5 tolerances for an arrow, a callout's tail), hold p get the exact test: the
    // pointer runs this every frame over every item.
    const std::vector<Item>& items = app.document->items;
    for (size_t i = items.size(); i-- > 0;) {
        const Item& item = items[i];
        const Box b = item_bounds(item, cached_measure_text);
        const auto* callout = std::get_if<Callout>(&item.kind);
        const float reach = std::fabs(item.width) + 1.5f * tolerance + (callout ? 0.45f * std::fabs(callout->size) : 0);
        if (!(p.x >= b.x0 - reach && p.x <= b.x1 + reach && p.y >= b.y0 - reach && p.y <= b.y1 + reach)) continue;
        if (hit_test_items(std::span(&item, 1), p, tolerance, cached_measure_text)) return item.id;
    }
    return std::nullopt;
}

std::optional<HandleHit> hit_item_handle(const App& app, Point p, float radius) {
    if (!app.document) return std::nullopt;
    return hit_item_handle(app.document->items, app.selected, p, radius);
}

std::optional<HandleHit> hit_callout_tip(std::optional<HandleHit> earlier, const App& app, Point p, float handle_size) {
    // An earlier hit is passed on even when no document is open, so this check comes before the
    // document check.
    if (earlier) return earlier;
    if (!app.document) return std::nullopt;
    const bool tool_allows = app.tool == Tool::Select || app.tool == Tool::Callout;
    return hit_callout_tip(std::nullopt, app.document->items, tool_allows, p, handle_size);
}

bool is_callout(std::optional<uint64_t> hit, const App& app) {
    return app.document && is_callout(hit, app.document->items);
}
