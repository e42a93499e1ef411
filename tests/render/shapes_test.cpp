/*
 * Checks the geometry of callout tails, arrows and rounded rectangles against literal coordinates,
 * without rendering anything. Points mostly go through expect_near, which allows 1e-4 on each axis
 * for float rounding. Results that may be absent are asserted before they are dereferenced, and
 * the tests share no state.
 */
#include "render/shapes.h"

#include <gtest/gtest.h>

namespace {

void expect_near(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
}

TEST(CalloutGeometry, TailFromTheCentreToTheTip) {
    // The tail starts at the box's centre (50, 20). The head takes the last 24 before the tip, so
    // the stem ends at 126; their half widths are 5.6 and 14.4.
    const auto tail = callout_geometry({0, 0}, {100, 40}, {150, 20}, 20);
    ASSERT_TRUE(tail);
    const Point stem[] = {{50, 25.6f}, {126, 25.6f}, {126, 14.4f}, {50, 14.4f}};
    const Point head[] = {{150, 20}, {126, 34.4f}, {126, 5.6f}};
    for (int i = 0; i < 4; ++i) expect_near(tail->stem[i], stem[i]);
    for (int i = 0; i < 3; ++i) expect_near(tail->head[i], head[i]);
}

TEST(CalloutGeometry, NoTailInsideTheBoxOrNextToItsCentre) {
    struct Case {
        Point box_min, box_max, tip;
        bool has_tail;
    };
    const Case cases[] = {
        {{0, 0}, {100, 40}, {100, 20}, true},  // on the edge
        {{0, 0}, {100, 40}, {99, 20}, false},  // inside
        {{5, 5}, {5, 5}, {5.9f, 5}, false},    // 0.9 from the centre of a degenerate box
        {{5, 5}, {5, 5}, {6.5f, 5}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(callout_geometry(c.box_min, c.box_max, c.tip, 20).has_value(), c.has_tail) << c.tip.x;
    }
}

TEST(ArrowShape, HeadLengthIsCappedByTheArrowLength) {
    struct Case {
        Point b;
        float shaft_end, base, half_width;
    };
    // The long arrow's head is 28.2 long (100 - 71.8), the short one's only 6 of its 10. In both,
    // the half width is 0.55 of the head, and the shaft ends 0.7 of the head before the tip,
    // inside it.
    const Case cases[] = {{{100, 0}, 80.26f, 71.8f, 15.51f}, {{10, 0}, 5.8f, 4.0f, 3.3f}};
    for (const Case& c : cases) {
        const ArrowShape arrow = arrow_shape({0, 0}, c.b, 6);
        expect_near(arrow.shaft_from, {0, 0});
        expect_near(arrow.shaft_to, {c.shaft_end, 0});
        expect_near(arrow.head[0], c.b);
        expect_near(arrow.head[1], {c.base, c.half_width});
        expect_near(arrow.head[2], {c.base, -c.half_width});
    }
}

TEST(RectCornerRadius, AtMostHalfTheSides) {
    EXPECT_FLOAT_EQ(rect_corner_radius(Box{0, 0, 8, 8}, 6), 4.0f);
    EXPECT_FLOAT_EQ(rect_corner_radius(Box{10, 0, 10.8f, 50}, 6), 0.4f);
    // Swapped corners still measure 100 a side, so the cap of 50 leaves the 14 alone.
    EXPECT_FLOAT_EQ(rect_corner_radius(Box{100, 100, 0, 0}, 2), 14.0f);
}

TEST(RoundedRectPath, CornersAreCubicsWithTheFixedFactor) {
    const auto path = rounded_rect_path(0, 0, 100, 50, 10);
    ASSERT_TRUE(path);
    const std::vector<PathVerb> verbs{PathVerb::Move,  PathVerb::Line, PathVerb::Cubic, PathVerb::Line,
                                      PathVerb::Cubic, PathVerb::Line, PathVerb::Cubic, PathVerb::Line,
                                      PathVerb::Cubic, PathVerb::Close};
    EXPECT_EQ(path->verbs, verbs);
    // The first corner: from (90, 0) to (100, 10) with controls 5.523 along each edge.
    EXPECT_FLOAT_EQ(path->points[2].x, 95.523f);
    EXPECT_FLOAT_EQ(path->points[3].y, 4.477f);
    EXPECT_FLOAT_EQ(path->points[4].x, 100.0f);
    EXPECT_FLOAT_EQ(path->points[4].y, 10.0f);
    EXPECT_FALSE(rounded_rect_path(0, 0, std::numeric_limits<float>::infinity(), 5, 1));
}

}  // namespace
