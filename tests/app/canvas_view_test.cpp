/*
 * Checks the calculations behind the canvas view with plain numbers: fitting, the transform
 * between image and screen, pan limits, scroll bars, the cursor and the wheel. Most tests call
 * free functions that take the canvas rectangle and sizes directly, so they need no ImGui frame.
 * The last one applies the wheel to an app and compares the outcome with a twin that was only
 * zoomed. Image sizes are in pixels and canvas sizes in points, and the two differ once there is
 * more than one pixel per point.
 */
#include "app/canvas_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/canvas.h"
#include "app/documents.h"
#include "canvas_fixture.h"

namespace {

// One row of the table: image size in pixels, canvas size in points, pixels per point, and the
// zoom expected from them.
struct FitCase {
    const char* name;
    float image_w, image_h, canvas_w, canvas_h, ppp, zoom;
};

// The fit leaves 48 points free on each axis and takes the smaller ratio: for 1000 × 600 in 548 ×
// 648, 500 / 1000 = 0.5 by width against 1 by height. Two pixels per point double that to 1. The
// 400 × 2000 image counts as tall and is fitted by width alone, while 400 × 1000 still uses its
// height. The result does not go above 1 here, a canvas too small for the margin gives 0.05, and
// an image of no width gives 1 instead of a division by zero.
TEST(CanvasFit, Table) {
    const FitCase cases[] = {
        {"fits_exactly_by_height", 1000, 600, 1148, 648, 1, 1.0f},
        {"half_by_width", 1000, 600, 548, 648, 1, 0.5f},
        {"tall_by_width_alone_capped", 400, 2000, 1048, 548, 1, 1.0f},
        {"tall_narrow_canvas_by_width", 400, 2000, 248, 300, 1, 0.5f},
        {"just_not_tall_uses_height", 400, 1000, 1048, 548, 1, 0.5f},
        {"width_zero", 0, 500, 1000, 800, 1, 1.0f},
        {"canvas_under_48", 1000, 600, 40, 600, 1, 0.05f},
        {"two_pixels_per_point", 1000, 600, 548, 648, 2, 1.0f},
    };
    for (const FitCase& c : cases) {
        const FRect canvas{0, 0, c.canvas_w, c.canvas_h};
        EXPECT_FLOAT_EQ(fit_zoom(canvas, c.image_w, c.image_h, c.ppp), c.zoom) << c.name;
    }
}

TEST(CanvasView, CentresAnAxisThatFitsAndScrollsOneThatDoesNot) {
    // 400 × 2000 at zoom 1 in 1048 × 548 at (10, 20): centred across, scrolled down by the pan.
    const FRect canvas{10, 20, 1058, 568};
    const ViewTransform v = view_transform(canvas, 400, 2000, 1.0f, {0, 300}, 1.0f);
    EXPECT_FLOAT_EQ(v.origin.x, 334.0f);  // 534 − 200
    // The canvas starts at y = 20 and the pan of 300 moves the image up from there: 20 − 300 =
    // −280.
    EXPECT_FLOAT_EQ(v.origin.y, -280.0f);
    EXPECT_FLOAT_EQ(v.pick_unit(), 5.0f);
    // to_image has to undo to_screen, for fractions of a pixel too.
    const Point back = v.to_image(v.to_screen({12.5f, 40.0f}));
    EXPECT_FLOAT_EQ(back.x, 12.5f);
    EXPECT_FLOAT_EQ(back.y, 40.0f);
    // Origins are whole points, halves away from zero: (0 + 101) / 2 − 50 = 0.5 → 1.
    EXPECT_FLOAT_EQ(view_transform({0, 0, 101, 100}, 100, 100, 1.0f, {0, 0}, 1.0f).origin.x, 1.0f);
    // Zoom 2 on 2 pixels per point is 1 point per pixel.
    EXPECT_FLOAT_EQ(view_transform(canvas, 400, 2000, 2.0f, {0, 0}, 2.0f).scale, 1.0f);
}

TEST(CanvasView, PanClampTable) {
    const FRect canvas{0, 0, 500, 400};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::array<float, 2> pan, expected;
        float content_w, content_h;
    } cases[] = {
        {{-5, -1}, {0, 0}, 1000, 1000},     {{700, 900}, {500, 600}, 1000, 1000},
        {{120, 80}, {120, 80}, 1000, 1000}, {{300, 300}, {0, 0}, 400, 300},  // smaller than the canvas: always 0
        {{nan, nan}, {0, 0}, 1000, 1000},
    };
    for (const Case& c : cases) {
        const auto pan = clamped_pan(c.pan, canvas, c.content_w, c.content_h);
        EXPECT_EQ(pan, c.expected) << c.pan[0] << ", " << c.pan[1];
    }
}

TEST(CanvasScrollBars, ShowOnlyFromHalfAPointOfOverflow) {
    const FRect canvas{0, 0, 500, 400};
    // The limit itself still counts as fitting: an overflow of exactly 0.5 shows no bar, 0.6 does.
    EXPECT_FALSE(scroll_thumbs(canvas, 500, 400.5f, {0, 0}).vertical);
    EXPECT_TRUE(scroll_thumbs(canvas, 500, 400.6f, {0, 0}).vertical);
    EXPECT_FALSE(scroll_thumbs(canvas, 500.5f, 400, {0, 0}).horizontal);
    EXPECT_TRUE(scroll_thumbs(canvas, 500.6f, 400, {0, 0}).horizontal);
}

TEST(CanvasScrollBars, ThumbGeometry) {
    const FRect canvas{0, 0, 500, 400};
    // Content 1600 high: T = 392, L = 400 / 1600 × 392 = 98; at the bottom the thumb ends at the track's end.
    const ScrollThumbs top = scroll_thumbs(canvas, 2000, 1600, {0, 0});
    ASSERT_TRUE(top.vertical && top.horizontal);
    EXPECT_EQ(*top.vertical, (FRect{491, 4, 496, 102}));
    // A pan of 1200 is the furthest possible, 1600 − 400. The track starts 4 points below the top
    // and is 392 long, so it ends at 396.
    const ScrollThumbs bottom = scroll_thumbs(canvas, 500, 1600, {0, 1200});
    EXPECT_FLOAT_EQ(bottom.vertical->max_y, 396.0f);
    // Horizontal: T = 482, L = 500 / 2000 × 482 = 120.5, rows 391 to 396.
    EXPECT_EQ(*top.horizontal, (FRect{4, 391, 124.5f, 396}));
    // A huge content keeps a thumb of at least 30 points.
    EXPECT_FLOAT_EQ(scroll_thumbs(canvas, 500, 1e6f, {0, 0}).vertical->height(), 30.0f);
}

TEST(CanvasScrollBars, PressZonesAreTheLast14PointsWhileTheImageOverflows) {
    const FRect canvas{0, 0, 500, 400};
    // The result has three values: true for the vertical bar, false for the horizontal one and
    // nullopt for neither. The zone is the last 14 points, so with a width of 500 the point at 486
    // is just outside it and 487 is inside.
    EXPECT_EQ(scroll_bar_at(canvas, {487, 10}, 500, 401), std::optional<bool>(true));
    EXPECT_EQ(scroll_bar_at(canvas, {486, 10}, 500, 401), std::nullopt);
    EXPECT_EQ(scroll_bar_at(canvas, {487, 10}, 500, 400), std::nullopt);  // no overflow, no bar
    EXPECT_EQ(scroll_bar_at(canvas, {10, 390}, 501, 400), std::optional<bool>(false));
    // The corner belongs to the vertical bar when both overflow.
    EXPECT_EQ(scroll_bar_at(canvas, {495, 395}, 501, 401), std::optional<bool>(true));
}

TEST(CanvasCursor, Table) {
    // The rows below hold references to these states, so they have to outlive the table.
    const DragState idle, moving{DragState::Moving{}}, panning{DragState::Panning{}};
    struct Case {
        const char* name;
        const DragState& drag;
        bool space;
        Tool tool;
        bool on_handle, on_item;
        ShellCursor expected;
    } cases[] = {
        {"moving_wins", moving, true, Tool::Text, true, true, ShellCursor::Move},
        {"panning", panning, true, Tool::Select, false, false, ShellCursor::GrabbingHand},
        {"space_held", idle, true, Tool::Text, false, false, ShellCursor::OpenHand},
        {"text_tool", idle, false, Tool::Text, false, false, ShellCursor::TextBeam},
        {"drawing_tool", idle, false, Tool::Rect, false, true, ShellCursor::Crosshair},
        {"crop_tool", idle, false, Tool::Crop, false, false, ShellCursor::Crosshair},
        {"select_on_handle", idle, false, Tool::Select, true, true, ShellCursor::Crosshair},
        {"select_on_item", idle, false, Tool::Select, false, true, ShellCursor::Move},
        {"select_on_nothing", idle, false, Tool::Select, false, false, ShellCursor::Arrow},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canvas_cursor(c.drag, c.space, c.tool, c.on_handle, c.on_item), c.expected) << c.name;
}

TEST(CanvasWheel, NotchesToZoomAndScroll) {
    EXPECT_FLOAT_EQ(wheel_zoom_factor(1, true), WHEEL_ZOOM_STEP);
    // Each notch multiplies by the step, so two notches back divide by its square.
    EXPECT_FLOAT_EQ(wheel_zoom_factor(-2, true), 1.0f / (WHEEL_ZOOM_STEP * WHEEL_ZOOM_STEP));
    EXPECT_FLOAT_EQ(wheel_zoom_factor(1, false), 1.0f);
    const ImVec2 down = wheel_scroll_delta(-1, 0, false, false);
    EXPECT_FLOAT_EQ(down.y, -WHEEL_SCROLL_POINTS);
    // The last flag sends the vertical wheel sideways. The one before it marks the wheel as used
    // for zooming, which leaves no scroll.
    EXPECT_FLOAT_EQ(wheel_scroll_delta(-1, 0, false, true).x, -WHEEL_SCROLL_POINTS);
    EXPECT_FLOAT_EQ(wheel_scroll_delta(-1, 0, true, false).y, 0.0f);
}

TEST(CanvasWheel, ScrollMovesThePanWithinItsLimitsAndZoomWinsOverScroll) {
    auto app = app_with_image(400, 2000, 1000, 800);
    // A negative delta moves the view down, so the pan grows by the same amount.
    apply_wheel(*app, 1.0f, wheel_scroll_delta(-1, 0, false, false), ImVec2(500, 400));
    EXPECT_FLOAT_EQ(app->pan[1], WHEEL_SCROLL_POINTS);
    EXPECT_FLOAT_EQ(app->pan[0], 0.0f);  // fits across: no sideways scroll
    // Far more than there is to scroll back, so the pan must stop at 0.
    apply_wheel(*app, 1.0f, ImVec2(0, 1e6f), ImVec2(500, 400));
    EXPECT_FLOAT_EQ(app->pan[1], 0.0f);
    // The twin is zoomed by set_zoom_at alone, while the app gets the same zoom together with a
    // scroll of −60. Equal pans at the end show that the scroll was ignored.
    auto twin = app_with_image(400, 2000, 1000, 800);
    app->fit_request = true;
    apply_wheel(*app, WHEEL_ZOOM_STEP, ImVec2(0, -60), ImVec2(500, 400));
    set_zoom_at(*twin, WHEEL_ZOOM_STEP, std::array<float, 2>{500, 400});
    EXPECT_FLOAT_EQ(app->zoom, WHEEL_ZOOM_STEP);
    EXPECT_FALSE(app->fit_request);
    EXPECT_EQ(app->pan, twin->pan);
}

}  // namespace
