/*
 * Thin adapters that hand the open document's items, the selection and the current tool to the
 * functions of the same names that do the actual testing.
 */
#include "app/hits.h"

#include "render/text.h"

std::optional<uint64_t> hit_test_items(const App& app, Point p, float tolerance) {
    if (!app.document) return std::nullopt;
    return hit_test_items(app.document->items, p, tolerance, measure_text);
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
