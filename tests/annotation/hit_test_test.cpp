/*
 * Checks the geometry behind picking and editing annotations: which item or handle lies under a
 * point, how a dragged end snaps to an angle, and how a freehand stroke is thinned. Most picking
 * cases come in pairs, one point at the limit and one just beyond, so they fix both the reach and
 * that the limit itself counts as a hit. Text sizes come from measure_without_font, which keeps
 * the box limits independent of a loaded font. The stroke tests compare simplify_polyline with a
 * plain recursive version kept here as the yardstick.
 */
#include "annotation/hit_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// The colour is fixed because no case here depends on it; the id is explicit so that results can
// be compared with it.
Item item_of(Kind kind, float width, uint64_t id) { return Item{std::move(kind), {255, 0, 0, 255}, width, id}; }

struct HitCase {
    std::string name;
    Item item;
    Point p;
    float tolerance;
    bool hit;
};

TEST(HitTestItems, EachKindHitsUpToItsLimitAndNoFarther) {
    // measure_without_font: a padded box of size 20 is 28 × 35.2, a plain one of size 10 is 6.6 × 12.8.
    const Callout far_tip{{0, 0}, {200, 17.6f}, "x", 20};
    // With line width w and tolerance t, a pen reaches w/2 + t: 4/2 + 1 = 3, so x = 13 hits from a
    // point at 10. An arrow reaches w/2 + 1.5 t: 2/2 + 3 = 4. Cover, blur, image and text boxes
    // grow by t/2 and ignore the width. The callout's tail runs level at y = 17.6 and reaches 0.45
    // × 20 + 1 = 10, hence the limit at 27.6.
    const std::vector<HitCase> cases = {
        {"pen of one point, at w/2 + t", item_of(Pen{{{10, 10}}}, 4, 1), {13, 10}, 1, true},
        {"pen of one point, beyond", item_of(Pen{{{10, 10}}}, 4, 1), {13.01f, 10}, 1, false},
        {"pen without points", item_of(Pen{}, 40, 1), {0, 0}, 5, false},
        {"pen segment, beside", item_of(Pen{{{0, 0}, {10, 0}}}, 2, 1), {5, 2}, 1, true},
        {"pen segment, beyond", item_of(Pen{{{0, 0}, {10, 0}}}, 2, 1), {5, 2.01f}, 1, false},
        {"pen segment, past its end", item_of(Pen{{{0, 0}, {10, 0}}}, 2, 1), {12, 0}, 1, true},
        {"pen, second segment", item_of(Pen{{{0, 0}, {10, 0}, {10, 10}}}, 2, 1), {12, 5}, 1, true},
        {"zero-length arrow, at w/2 + 1.5 t", item_of(Arrow{{5, 5}, {5, 5}}, 2, 1), {9, 5}, 2, true},
        {"zero-length arrow, beyond", item_of(Arrow{{5, 5}, {5, 5}}, 2, 1), {9.01f, 5}, 2, false},
        {"arrow shaft", item_of(Arrow{{0, 0}, {100, 0}}, 4, 1), {50, 3.5f}, 1, true},
        {"inside a large rect, far from its outline",
         item_of(Rect{{20, 20, 100, 100}, false}, 2, 1),
         {60, 60},
         1,
         true},
        {"rect stored reversed", item_of(Rect{{100, 100, 20, 20}, true}, 2, 1), {60, 60}, 1, true},
        {"rect outside by w/2 + t", item_of(Rect{{20, 20, 100, 100}, false}, 2, 1), {102, 60}, 1, true},
        {"rect outside beyond", item_of(Rect{{20, 20, 100, 100}, false}, 2, 1), {102.01f, 60}, 1, false},
        {"ellipse box corner, outside the ellipse", item_of(Ellipse{{20, 20, 100, 100}}, 2, 1), {21, 21}, 1, true},
        {"cover grown by t/2 only", item_of(Cover{{0, 0, 10, 10}}, 50, 1), {11, 5}, 2, true},
        {"cover, width plays no part", item_of(Cover{{0, 0, 10, 10}}, 50, 1), {11.01f, 5}, 2, false},
        {"blur", item_of(Blur{{0, 0, 10, 10}, 8}, 50, 1), {-1, -1}, 2, true},
        {"image", item_of(Image{{10, 10, 0, 0}, "a", {0, 0, 5, 5}}, 50, 1), {10.5f, 10.5f}, 1, true},
        {"text box", item_of(Text{{0, 0}, "x", 10, false}, 3, 1), {6.6f + 0.5f, 12.8f}, 1, true},
        {"text box, beyond", item_of(Text{{0, 0}, "x", 10, false}, 3, 1), {6.6f + 0.6f, 1}, 1, false},
        {"callout box", item_of(far_tip, 3, 1), {28.5f, 5}, 1, true},
        {"callout tail, at 0.45 size + t", item_of(far_tip, 3, 1), {100, 27.6f}, 1, true},
        {"callout tail, beyond", item_of(far_tip, 3, 1), {100, 27.7f}, 1, false},
    };
    for (const HitCase& c : cases) {
        // Each case is alone in its list, so no other item can answer for it.
        const std::vector<Item> items{c.item};
        EXPECT_EQ(hit_test_items(items, c.p, c.tolerance, measure_without_font).has_value(), c.hit) << c.name;
    }
}

TEST(HitTestItems, TheNewestOfOverlappingItemsWins) {
    const std::vector<Item> items{item_of(Cover{{0, 0, 50, 50}}, 1, 7), item_of(Rect{{10, 10, 40, 40}, false}, 1, 8),
                                  item_of(Cover{{100, 100, 110, 110}}, 1, 9)};
    // The point (20, 20) lies in both items and goes to the later one in the list. At (2, 2) the
    // rect is out of reach, since it extends outward to 10 - 0.5 - 1 = 8.5, and the cover beneath
    // is found.
    EXPECT_EQ(hit_test_items(items, {20, 20}, 1, measure_without_font), 8u);
    EXPECT_EQ(hit_test_items(items, {2, 2}, 1, measure_without_font), 7u);
    EXPECT_EQ(hit_test_items(items, {70, 70}, 1, measure_without_font), std::nullopt);
    EXPECT_EQ(hit_test_items({}, {0, 0}, 1, measure_without_font), std::nullopt);
}

TEST(HitItemHandle, OnlyTheFirstItemOfTheSelectedId) {
    const std::vector<Item> items{item_of(Arrow{{0, 0}, {10, 0}}, 1, 5), item_of(Arrow{{50, 50}, {60, 50}}, 1, 5),
                                  item_of(Rect{{0, 0, 20, 20}, false}, 1, 6)};
    // The point is exactly 2 from the arrow's end, so a distance equal to the radius still counts.
    EXPECT_EQ(hit_item_handle(items, 5, {10, 2}, 2), (HandleHit{5, HANDLE_ARROW_B}));
    EXPECT_EQ(hit_item_handle(items, 5, {0, 2.01f}, 2), std::nullopt);
    EXPECT_EQ(hit_item_handle(items, 5, {60, 50}, 2), std::nullopt);  // the second item of id 5 is never looked at
    // Corners in list order: the first one within reach wins.
    EXPECT_EQ(hit_item_handle(items, 6, {20, 19}, 30), (HandleHit{6, HANDLE_TOP_LEFT}));
    // From (20, 19) the top-left corner is about 27.6 away and the bottom-right one 1. A radius of
    // 30 reaches both and list order decides, not distance; a radius of 1 leaves just the nearer
    // corner.
    EXPECT_EQ(hit_item_handle(items, 6, {20, 19}, 1), (HandleHit{6, HANDLE_BOTTOM_RIGHT}));
    // Handles answer for a selected item alone: with no selection, or an id not in the list, a
    // point right on an arrow's end gives nothing.
    EXPECT_EQ(hit_item_handle(items, std::nullopt, {10, 0}, 2), std::nullopt);
    EXPECT_EQ(hit_item_handle(items, 99, {10, 0}, 2), std::nullopt);
}

TEST(HitCalloutTip, NewestTipWhileTheToolAllowsAndEarlierResultsPassThrough) {
    const std::vector<Item> items{item_of(Callout{{0, 0}, {100, 100}, "a", 20}, 1, 3),
                                  item_of(Callout{{200, 0}, {101, 100}, "b", 20}, 1, 4),
                                  item_of(Arrow{{100, 100}, {0, 0}}, 1, 5)};
    // The point is 0.5 from both tips, so the later callout wins. The reach is wider than the
    // tolerance: at 5, a tip 8 away is still hit and one 8.1 away is not.
    EXPECT_EQ(hit_callout_tip(std::nullopt, items, true, {100.5f, 100}, 5), (HandleHit{4, HANDLE_CALLOUT_TIP}));
    EXPECT_EQ(hit_callout_tip(std::nullopt, items, true, {92, 100}, 5), (HandleHit{3, HANDLE_CALLOUT_TIP}));
    EXPECT_EQ(hit_callout_tip(std::nullopt, items, true, {91.9f, 100}, 5), std::nullopt);
    EXPECT_EQ(hit_callout_tip(std::nullopt, items, false, {100, 100}, 5), std::nullopt);
    // A handle found earlier comes back unchanged, even with the flag off and two callout tips
    // close to the point.
    EXPECT_EQ(hit_callout_tip(HandleHit{5, HANDLE_ARROW_A}, items, false, {100, 100}, 5),
              (HandleHit{5, HANDLE_ARROW_A}));
}

TEST(IsCallout, AHitOnACalloutOnly) {
    const std::vector<Item> items{item_of(Callout{{0, 0}, {100, 100}, "a", 20}, 1, 3),
                                  item_of(Arrow{{0, 0}, {1, 1}}, 1, 4)};
    // Takes an optional id: an item of another kind, an id not in the list and no id at all each
    // give false.
    EXPECT_TRUE(is_callout(3, items));
    EXPECT_FALSE(is_callout(4, items));
    EXPECT_FALSE(is_callout(9, items));
    EXPECT_FALSE(is_callout(std::nullopt, items));
}

TEST(FindHandleNear, FirstWithinTwiceTheRadius) {
    const std::vector<Handle> handles{{0, {0, 0}}, {1, {10, 0}}, {2, {10, 10}}};
    // A radius of 2 reaches 4, so 14 still finds the handle at 10. In the third check the point is
    // 5 from two handles, within the reach of 6, and the earlier one wins.
    EXPECT_EQ(find_handle_near(handles, {14, 0}, 2), (Handle{1, {10, 0}}));
    EXPECT_EQ(find_handle_near(handles, {14.01f, 0}, 2), std::nullopt);
    EXPECT_EQ(find_handle_near(handles, {5, 0}, 3), (Handle{0, {0, 0}}));
    EXPECT_EQ(find_handle_near({}, {0, 0}, 3), std::nullopt);
}

TEST(SnapAngle, KeepsTheLengthAndRoundsTheDirectionToFifteenDegrees) {
    struct Case {
        Point end;
        bool shift;
        Point expected;
    };
    // For (10, 6) the length is √136 ≈ 11.662 and the angle about 31 degrees, which rounds to 30:
    // 11.662 × cos 30° ≈ 10.0995 and 11.662 × sin 30° ≈ 5.8310. A zero-length drag has no
    // direction and must stay where it is.
    const std::vector<Case> cases = {
        {{10, 1}, true, {10.0499f, 0}},
        {{10, 6}, true, {10.0995f, 5.8310f}},
        {{10, 1}, false, {10, 1}},
        {{10, -1}, true, {10.0499f, 0}},
        {{-10, 6}, true, {-10.0995f, 5.8310f}},  // 149 degrees becomes 150
        {{0, -7}, true, {0, -7}},
        {{0, 0}, true, {0, 0}},
    };
    for (const Case& c : cases) {
        // A start away from the origin exposes a result that forgets to measure from it or to add
        // it back.
        const Point start{3, 4};
        const Point snapped = snap_angle(start, {start.x + c.end.x, start.y + c.end.y}, c.shift);
        EXPECT_NEAR(snapped.x - start.x, c.expected.x, 1e-3) << c.end.x << "," << c.end.y;
        EXPECT_NEAR(snapped.y - start.y, c.expected.y, 1e-3) << c.end.x << "," << c.end.y;
    }
}

// The definition as written: recursive, splitting at the first farthest point.
std::vector<Point> simplify_reference(const std::vector<Point>& pts, float epsilon) {
    // Without an inner point there is nothing to drop, which also ends the recursion.
    if (pts.size() <= 2) return pts;
    const Point a = pts.front();
    const Point b = pts.back();
    size_t best = 0;
    float best_distance = 0;
    for (size_t i = 1; i + 1 < pts.size(); ++i) {
        // Measures to the segment, not to the endless line through it. For (0,0), (20,0), (10,0)
        // the middle point lies on that line but is 10 from the segment, so it survives an epsilon
        // of 9.9.
        const float d = segment_distance(pts[i], a, b);
        // The strict comparison keeps the first of equally far points; with >= the split would
        // move to the last one.
        if (d > best_distance) best = i, best_distance = d;
    }
    // Epsilon must be at least 0 here. If all distances are 0, best stays 0, and without this
    // return the right half would be the whole range again.
    if (best_distance <= epsilon) return {a, b};
    std::vector<Point> left = simplify_reference({pts.begin(), pts.begin() + long(best) + 1}, epsilon);
    const std::vector<Point> right = simplify_reference({pts.begin() + long(best), pts.end()}, epsilon);
    // Both halves contain the split point, so one copy goes before they are joined.
    left.pop_back();
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

TEST(SimplifyPolyline, Examples) {
    struct Case {
        std::string name;
        std::vector<Point> points;
        float epsilon;
        std::vector<Point> expected;
    };
    // In the closed loop both ends coincide, so distances are taken from one point and (10, 10) is
    // farthest at about 14.1. The other two corners are then about 7.1 from the diagonal, within
    // the epsilon of 8, and drop out.
    const std::vector<Case> cases = {
        {"empty", {}, 1, {}},
        {"two points stay", {{0, 0}, {5, 5}}, 100, {{0, 0}, {5, 5}}},
        {"straight line", {{0, 0}, {5, 0}, {10, 0}}, 0.5f, {{0, 0}, {10, 0}}},
        {"middle beyond the end, epsilon below", {{0, 0}, {20, 0}, {10, 0}}, 9.9f, {{0, 0}, {20, 0}, {10, 0}}},
        {"middle beyond the end, epsilon equal", {{0, 0}, {20, 0}, {10, 0}}, 10, {{0, 0}, {10, 0}}},
        {"middle exactly epsilon away", {{0, 0}, {5, 2}, {10, 0}}, 2, {{0, 0}, {10, 0}}},
        {"middle just beyond epsilon", {{0, 0}, {5, 2}, {10, 0}}, 1.99f, {{0, 0}, {5, 2}, {10, 0}}},
        {"closed loop keeps the point farthest from the start",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
         8,
         {{0, 0}, {10, 10}, {0, 0}}},
        {"first of equally far points", {{0, 0}, {5, 3}, {10, 3}, {15, 0}}, 1, {{0, 0}, {5, 3}, {10, 3}, {15, 0}}},
        {"all on one point", {{1, 1}, {1, 1}, {1, 1}}, 0.1f, {{1, 1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(simplify_polyline(c.points, c.epsilon), c.expected) << c.name;
        // Holding the reference to the same table checks it before the random strokes rely on it.
        EXPECT_EQ(simplify_reference(c.points, c.epsilon), c.expected) << c.name << " (reference)";
    }
}

TEST(SimplifyPolyline, MatchesTheRecursiveDefinitionOnRandomStrokes) {
    // The fixed seed repeats the same strokes on each run, so a reported stroke number can be
    // looked at again.
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> step(-4.0f, 4.0f);
    for (int stroke = 0; stroke < 200; ++stroke) {
        // Strokes grow from 3 to 600 points, while epsilon cycles through seven values from 0.2 to
        // 3.2. Exact comparison works because the reference copies input points and computes no
        // new coordinates.
        std::vector<Point> points(size_t(3 + stroke * 3));
        Point at{100, 100};
        for (Point& p : points) {
            at = {at.x + step(random), at.y + step(random)};
            p = at;
        }
        const float epsilon = 0.2f + float(stroke % 7) * 0.5f;
        EXPECT_EQ(simplify_polyline(points, epsilon), simplify_reference(points, epsilon)) << stroke;
    }
}

// A zig-zag along one line whose swing grows each step: every run splits at its next-to-last point, so the
// recursive form nests once per point, and 8000 levels of it come close to a 1 MB stack.
std::vector<Point> growing_zig_zag(size_t n) {
    std::vector<Point> points(n);
    // Gives y = 0, -1, 2, -3, 4 and so on. Between 0 and 4 the farthest point is -3, at distance
    // 3, which is the next-to-last.
    for (size_t i = 0; i < n; ++i) points[i] = {0.0f, (i % 2 ? -1.0f : 1.0f) * float(i)};
    return points;
}

TEST(SimplifyPolyline, ALongZigZagNeedsNoDeepStack) {
    const std::vector<Point> small = growing_zig_zag(501);
    EXPECT_EQ(simplify_polyline(small, 0.5f), simplify_reference(small, 0.5f));
    const std::vector<Point> long_stroke = growing_zig_zag(8001);
    // The reference is left out at this length because of its recursion depth. The input itself is
    // the expected result: the splits find distances of 1 or more, above 0.5, so no point is
    // dropped.
    EXPECT_EQ(simplify_polyline(long_stroke, 0.5f), long_stroke);
}

TEST(SimplifyPolyline, ANonPositiveEpsilonStillEnds) {
    // The inner points coincide with the start, at distance 0. That is still greater than -1, so
    // comparing with epsilon alone would keep splitting; the result must be the two ends.
    const std::vector<Point> points{{0, 0}, {0, 0}, {0, 0}, {5, 0}};
    EXPECT_EQ(simplify_polyline(points, 0.0f).size(), 2u);
    EXPECT_EQ(simplify_polyline(points, -1.0f).size(), 2u);
}

}  // namespace
