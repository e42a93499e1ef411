#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "annotation/item.h"

// The canvas's pointer questions over an item list in drawing order (newest last). All in image pixels; every
// distance test accepts equality, so a point exactly on a limit hits. Nothing here changes the items.

// A grab handle found under the pointer: the item and the handle's code.
struct HandleHit {
    uint64_t id = 0;
    uint8_t code = 0;
    bool operator==(const HandleHit&) const = default;
};

// Distance from p to the segment u–v; a segment shorter than 0.001 counts as the point u.
float segment_distance(Point p, Point u, Point v);

// The id of the newest item under p, tolerance in image pixels. Rectangles and ellipses count over their whole area.
std::optional<uint64_t> hit_test_items(std::span<const Item> items, Point p, float tolerance, TextMeasure measure);

// The first handle (in item_handles order) within radius of p, of the first item whose id is selected.
std::optional<HandleHit> hit_item_handle(std::span<const Item> items, std::optional<uint64_t> selected, Point p,
                                         float radius);

// earlier when it holds a hit; otherwise, while tool_allows (Select and Callout), the newest Callout whose tip lies
// within 1.6 × handle_size of p, with code 12.
std::optional<HandleHit> hit_callout_tip(std::optional<HandleHit> earlier, std::span<const Item> items,
                                         bool tool_allows, Point p, float handle_size);

// Whether hit names an item and the first item of that id is a Callout.
bool is_callout(std::optional<uint64_t> hit, std::span<const Item> items);

// The first handle within 2 × radius of p (the crop frame's handles are reached from a little farther away).
std::optional<Handle> find_handle_near(std::span<const Handle> handles, Point p, float radius);

// end with Shift: same distance from start, direction rounded to the nearest multiple of 15 degrees (halves away
// from zero). Without Shift, end unchanged.
Point snap_angle(Point start, Point end, bool shift);

// Ramer–Douglas–Peucker with segment distances: the farthest inner point (the first of equals) stays and splits
// the run when it lies strictly more than epsilon from the chord. Up to two points come back as they are. Works
// with an explicit stack, so no stroke, however long or jagged, can exhaust the thread's stack.
std::vector<Point> simplify_polyline(std::span<const Point> points, float epsilon);
