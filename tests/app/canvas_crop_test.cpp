/*
 * Checks the crop tool's geometry with plain numbers and then, through one simulated drag, its
 * wiring into the app. A press chooses a drag state (resize by a handle, move or new frame), and
 * each update turns that state, the old frame and the pointer into the next frame. Frames and
 * pointer positions are image pixels, overlay and label rectangles screen points. A move state
 * changes with each update, so the order of calls on it matters.
 */
#include "app/canvas_crop.h"

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "canvas_fixture.h"

namespace {

// Handles 0 to 3 are the corners clockwise from the top left, 4 to 7 the edge middles clockwise
// from the top; presses and drags use the same numbers.
TEST(CropOverlay, AWholeImageFrameDimsNothing) {
    const ViewTransform view{1.0f, ImVec2(100, 50)};
    const CropOverlay overlay = crop_overlay({0, 0, 800, 600}, view, 800, 600);
    EXPECT_TRUE(overlay.dimmed.empty());
    EXPECT_EQ(overlay.label, "800 \xC3\x97 600");
    EXPECT_EQ(overlay.frame, (FRect{100, 50, 900, 650}));
    const ImVec2 expected[8] = {{100, 50}, {900, 50},  {900, 650}, {100, 650},
                                {500, 50}, {900, 350}, {500, 650}, {100, 350}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(overlay.handles[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(overlay.handles[i].y, expected[i].y) << i;
    }
}

TEST(CropOverlay, DimsAroundAFrameAndRoundsTheLabel) {
    const ViewTransform view{0.5f, ImVec2(0, 0)};
    // Corners in any order.
    const CropOverlay overlay = crop_overlay({600.4f, 400, 200, 100}, view, 800, 600);
    // On screen the image is 400 × 300 and the frame spans (100, 50) to (300.2, 200). The strips
    // above and below take the full width and the side strips only the frame's height, so no point
    // is dimmed twice.
    ASSERT_EQ(overlay.dimmed.size(), 4u);
    EXPECT_EQ(overlay.dimmed[0], (FRect{0, 0, 400, 50}));         // above
    EXPECT_EQ(overlay.dimmed[1], (FRect{0, 200, 400, 300}));      // below
    EXPECT_EQ(overlay.dimmed[2], (FRect{0, 50, 100, 200}));       // left
    EXPECT_EQ(overlay.dimmed[3], (FRect{300.2f, 50, 400, 200}));  // right
    EXPECT_EQ(overlay.label, "400 \xC3\x97 300");
    // A frame past the image dims nothing on that side.
    EXPECT_EQ(crop_overlay({-50, 0, 800, 600}, view, 800, 600).dimmed.size(), 0u);
}

TEST(CropOverlay, TheLabelDropsBelowTheCanvasTop) {
    const ImVec2 text(60, 15);
    // The label is the text plus 12 points in width and 6 in height, and ends 4 points above the
    // frame: 100 − 4 − 21 = 75.
    EXPECT_EQ(crop_label_rect({10, 100, 300, 300}, text, 0), (FRect{10, 75, 82, 96}));
    // Frame top 5 points below the canvas top: the label starts 4 points below it.
    EXPECT_EQ(crop_label_rect({10, 25, 300, 300}, text, 20), (FRect{10, 24, 82, 45}));
}

// A handle moves only its own edges. These stop at the image's border and 8 pixels short of the
// opposite edge: for handle 0, y = 595 becomes 600 − 8 = 592.
TEST(CropDrag, ResizeTable) {
    struct Case {
        const char* name;
        uint8_t handle;
        Point to;
        FRect expected;
    } cases[] = {
        {"top_left_stops_8_short", 0, {790, 595}, {790, 592, 800, 600}},
        {"top_left_both_axes", 0, {799, 599}, {792, 592, 800, 600}},
        {"right_edge_stops_at_the_image", 5, {900, 300}, {0, 0, 800, 600}},
        {"bottom_middle", 6, {400, 300}, {0, 0, 800, 300}},
        {"bottom_left_outside", 3, {-40, 700}, {0, 0, 800, 600}},
        {"top_right", 1, {500, 100}, {0, 100, 500, 600}},
    };
    for (const Case& c : cases) {
        DragState drag{DragState::CropResize{c.handle}};
        const std::optional<FRect> frame = crop_drag(drag, {0, 0, 800, 600}, c.to, 800, 600);
        ASSERT_TRUE(frame) << c.name;
        EXPECT_EQ(*frame, c.expected) << c.name;
    }
}

TEST(CropDrag, NewFramesShorterThanFourPixelsKeepTheOldOne) {
    DragState drag{DragState::CropNew{{100, 100}}};
    EXPECT_EQ(crop_drag(drag, {0, 0, 800, 600}, {102, 300}, 800, 600), std::nullopt);
    EXPECT_EQ(crop_drag(drag, {0, 0, 800, 600}, {104, 300}, 800, 600), (FRect{100, 100, 104, 300}));
    // Started outside the image, clamped at its edge.
    DragState outside{DragState::CropNew{{-100, -50}}};
    EXPECT_EQ(crop_drag(outside, {0, 0, 800, 600}, {50, 60}, 800, 600), (FRect{-100, -50, 50, 60}));
}

TEST(CropDrag, MovesStayInsideTheImage) {
    DragState drag{DragState::CropMove{{150, 150}}};
    EXPECT_EQ(crop_drag(drag, {100, 100, 300, 200}, {650, -350}, 400, 300), (FRect{200, 0, 400, 100}));
    // The state remembers the pointer itself, not the clamped position, so the next step is
    // measured from here.
    EXPECT_EQ(std::get<DragState::CropMove>(drag.state).last, (Point{650, -350}));
    // A frame wider than the image keeps covering it instead of running off.
    DragState wide{DragState::CropMove{{0, 0}}};
    EXPECT_EQ(crop_drag(wide, {-100, 50, 500, 150}, {300, 0}, 400, 300), (FRect{0, 50, 600, 150}));
    // The step is −1300, counted from the 300 stored by the call above, and the right edge stops
    // at 400.
    EXPECT_EQ(crop_drag(wide, {0, 50, 600, 150}, {-1000, 0}, 400, 300), (FRect{-200, 50, 400, 150}));
}

TEST(CropPress, HandlesThenInsideThenNew) {
    const FRect frame{100, 100, 300, 200};
    // h = 5: a handle is within ten pixels, also from outside the frame.
    EXPECT_TRUE(std::holds_alternative<DragState::CropResize>(crop_press(frame, {93, 94}, 5).state));
    EXPECT_EQ(std::get<DragState::CropResize>(crop_press(frame, {300, 150}, 5).state).handle, 5);
    EXPECT_TRUE(std::holds_alternative<DragState::CropMove>(crop_press(frame, {150, 150}, 5).state));
    // The nearest handle, at (100, 150), is 20 pixels away, and a point on the edge counts as
    // inside.
    EXPECT_TRUE(std::holds_alternative<DragState::CropMove>(crop_press(frame, {100, 170}, 1).state));
    const DragState fresh = crop_press(frame, {-20, 500}, 5);
    EXPECT_EQ(std::get<DragState::CropNew>(fresh.state).start, (Point{-20, 500}));
}

TEST(CropPointer, APressWithoutAFrameWorksOnTheWholeImageAndStoresItsResult) {
    FakeSystem sys;
    AppContext ctx = fake_context(sys);
    auto app = app_with_image(800, 600);
    app->tool = Tool::Crop;
    DragSteps steps{*app, ctx};
    steps.drag({0, 0}, {{50, 40}});
    // The press at (0, 0) takes the whole image's top left handle; a new frame would have ended as
    // (0, 0) to (50, 40).
    EXPECT_EQ(app->crop_frame, (FRect{50, 40, 800, 600}));
    EXPECT_TRUE(app->drag.is_idle());
    // A click with the crop tool changes nothing.
    steps.click({10, 10});
    EXPECT_EQ(app->crop_frame, (FRect{50, 40, 800, 600}));
}

}  // namespace
