/*
 * Finds what lies under the pointer and tidies pointer input. Item hits go through item_hit, which
 * picks a test by kind and falls back on item_bounds, while handle hits compare the pointer with
 * the positions item_handles gives. Items are scanned from the back where the newest must win.
 * hit_callout_tip takes an earlier handle result and searches on only when that is empty.
 * snap_angle and simplify_polyline work on bare points.
 */
#include "annotation/hit_test.h"

#include <cmath>
#include <type_traits>
#include <utility>

namespace {

// Compared with squared lengths, so that no root is needed: it is 0.001 squared.
constexpr float DEGENERATE_LENGTH_SQUARED = 0.000001f;
constexpr float FIFTEEN_DEGREES = 0.2617994f;

float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Expects a normalized box; with swapped corners the tests contradict each other and, unless grow
// makes up for it, nothing is inside. A NaN coordinate compares false and misses.
bool inside(const Box& box, Point p, float grow) {
    return p.x >= box.x0 - grow && p.x <= box.x1 + grow && p.y >= box.y0 - grow && p.y <= box.y1 + grow;
}

// A pen with one point has no segment, so it is tested as a dot. A pen without points skips the
// loop and misses.
bool pen_hit(const Pen& pen, Point p, float reach) {
    if (pen.points.size() == 1) return distance(p, pen.points[0]) <= reach;
    for (size_t i = 1; i < pen.points.size(); ++i)
        if (segment_distance(p, pen.points[i - 1], pen.points[i]) <= reach) return true;
    return false;
}

// The box is tried first, then a thick line from its centre to the tip. With size 20 and tolerance
// 4 the box grows by 2 on each side and the line reaches 0.45 * 20 + 4 = 13 to either side.
bool callout_hit(const Callout& callout, Point p, float tolerance, TextMeasure measure) {
    const BoxSize size = text_box_size(callout.text, callout.size, true, measure);
    const Box box =
        normalized_box({callout.pos.x, callout.pos.y, callout.pos.x + size.width, callout.pos.y + size.height});
    if (inside(box, p, tolerance / 2.0f)) return true;
    const Point centre{(box.x0 + box.x1) / 2.0f, (box.y0 + box.y1) / 2.0f};
    return segment_distance(p, centre, callout.tip) <= 0.45f * callout.size + tolerance;
}

bool item_hit(const Item& item, Point p, float tolerance, TextMeasure measure) {
    // Half the stroke lies on each side of its path. With width 4 and tolerance 6 a Pen is hit up
    // to 2 + 6 = 8 away and an Arrow, which gets more slack, up to 2 + 9 = 11.
    const float half_width = item.width / 2.0f;
    return std::visit(
        [&](const auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, Pen>) return pen_hit(kind, p, half_width + tolerance);
            else if constexpr (std::is_same_v<K, Arrow>)
                return segment_distance(p, kind.a, kind.b) <= half_width + 1.5f * tolerance;
            else if constexpr (std::is_same_v<K, Rect> || std::is_same_v<K, Ellipse>)
                return inside(normalized_box(kind.rect), p, half_width + tolerance);
            else if constexpr (std::is_same_v<K, Callout>) return callout_hit(kind, p, tolerance, measure);
            else return inside(item_bounds(item, measure), p, tolerance / 2.0f);  // Cover, Blur, Text, Image
        },
        item.kind);
}

// The pointer leads into the caller's items and is good only as long as that storage stays put.
const Item* find_item(std::span<const Item> items, uint64_t id) {
    for (const Item& item : items)
        if (item.id == id) return &item;
    return nullptr;
}

// Index and distance of the first farthest inner point of points[first..last] from the chord first–last.
std::pair<size_t, float> farthest_point(std::span<const Point> points, size_t first, size_t last) {
    const Point a = points[first];
    const Point b = points[last];
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    // When the ends of a run coincide, as in a closed loop, the chord has no direction, so the
    // plain distance from its start decides.
    const bool degenerate = dx * dx + dy * dy < DEGENERATE_LENGTH_SQUARED;
    size_t best = first;
    float best_distance = 0.0f;
    for (size_t i = first + 1; i < last; ++i) {
        const float d = degenerate ? distance(points[i], a) : segment_distance(points[i], a, b);
        // The strict comparison keeps the first of equal distances. A run without inner points
        // returns {first, 0}, which simplify_polyline takes as nothing to split.
        if (d > best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return {best, best_distance};
}

}  // namespace

float segment_distance(Point p, Point u, Point v) {
    const float dx = v.x - u.x;
    const float dy = v.y - u.y;
    const float length_squared = dx * dx + dy * dy;
    if (length_squared < DEGENERATE_LENGTH_SQUARED) return distance(p, u);
    // t is the place of p's projection along the segment, 0 at u and 1 at v. For u (0,0), v (10,0)
    // and p (15,0) it is 1.5, clamped to 1, so the distance is measured from v and is 5; without
    // the clamp it would be 0, as on an endless line.
    float t = ((p.x - u.x) * dx + (p.y - u.y) * dy) / length_squared;
    t = std::fmin(std::fmax(t, 0.0f), 1.0f);
    return distance(p, {u.x + t * dx, u.y + t * dy});
}

std::optional<uint64_t> hit_test_items(std::span<const Item> items, Point p, float tolerance, TextMeasure measure) {
    // Counts down with the decrement inside the test, because an unsigned i >= 0 would always
    // hold; an empty list ends at once.
    for (size_t i = items.size(); i-- > 0;)
        if (item_hit(items[i], p, tolerance, measure)) return items[i].id;
    return std::nullopt;
}

std::optional<HandleHit> hit_item_handle(std::span<const Item> items, std::optional<uint64_t> selected, Point p,
                                         float radius) {
    if (!selected) return std::nullopt;
    const Item* item = find_item(items, *selected);
    if (!item) return std::nullopt;
    // Earlier handles win where several are in reach, so the order in which item_handles lists
    // them matters on small items.
    for (const Handle& handle : item_handles(*item))
        if (distance(p, handle.pos) <= radius) return HandleHit{item->id, handle.code};
    return std::nullopt;
}

std::optional<HandleHit> hit_callout_tip(std::optional<HandleHit> earlier, std::span<const Item> items,
                                         bool tool_allows, Point p, float handle_size) {
    // The earlier hit passes through even when tool_allows is false, so the result of
    // hit_item_handle can be handed straight in.
    if (earlier) return earlier;
    if (!tool_allows) return std::nullopt;
    for (size_t i = items.size(); i-- > 0;) {
        const auto* callout = std::get_if<Callout>(&items[i].kind);
        if (callout && distance(p, callout->tip) <= 1.6f * handle_size)
            return HandleHit{items[i].id, HANDLE_CALLOUT_TIP};
    }
    return std::nullopt;
}

bool is_callout(std::optional<uint64_t> hit, std::span<const Item> items) {
    if (!hit) return false;
    const Item* item = find_item(items, *hit);
    return item && std::holds_alternative<Callout>(item->kind);
}

std::optional<Handle> find_handle_near(std::span<const Handle> handles, Point p, float radius) {
    for (const Handle& handle : handles)
        if (distance(p, handle.pos) <= 2.0f * radius) return handle;
    return std::nullopt;
}

Point snap_angle(Point start, Point end, bool shift) {
    if (!shift) return end;
    const float dx = end.x - start.x;
    const float dy = end.y - start.y;
    const float length = std::hypot(dx, dy);
    // For start (0,0) and end (10,3) the angle is about 16.7 degrees, 1.11 steps, which rounds to
    // one step. The length of 10.44 is kept, giving about (10.08, 2.70). A zero length gives start
    // back.
    const float angle = std::round(std::atan2(dy, dx) / FIFTEEN_DEGREES) * FIFTEEN_DEGREES;
    return {start.x + length * std::cos(angle), start.y + length * std::sin(angle)};
}

std::vector<Point> simplify_polyline(std::span<const Point> points, float epsilon) {
    if (points.size() <= 2) return {points.begin(), points.end()};
    // The recursive form keeps first, splits at the farthest point and joins left then right. Visiting runs
    // depth-first with the left run on top of the stack emits the kept points in the same order: each run
    // contributes its first point, and the very last point closes the list.
    std::vector<Point> kept;
    // Each run is a pair of inclusive indices, and the two halves of a split share the split
    // point. With (0,0), (5,4), (10,0) and epsilon 1 the middle point is 4 away, so {0,2} becomes
    // {0,1} and {1,2}, and all three points stay.
    std::vector<std::pair<size_t, size_t>> runs{{0, points.size() - 1}};
    while (!runs.empty()) {
        // Copied, not bound by reference, as pop_back destroys the element on the next line.
        const auto [first, last] = runs.back();
        runs.pop_back();
        const auto [split, split_distance] = farthest_point(points, first, last);
        // split > first guards a non-positive epsilon, which would otherwise split a run at its own first point.
        if (split_distance > epsilon && split > first) {
            runs.emplace_back(split, last);
            runs.emplace_back(first, split);
        } else {
            kept.push_back(points[first]);
        }
    }
    // Runs contribute only their first point, so the last point of the stroke has to be added
    // here.
    kept.push_back(points.back());
    return kept;
}
