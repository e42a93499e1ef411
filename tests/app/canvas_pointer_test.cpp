/*
 * Feeds made-up pointer facts to the canvas and checks what becomes of the items, the selection,
 * typing and the undo stack. A drag runs through canvas_pointer as a press, updates and a release,
 * and the App's drag state carries it from one call to the next. Other tests call the item and
 * handle functions directly, to pin down thresholds and geometry. Positions are written in image
 * pixels and turned into screen points through the current view, except where a test aims at the
 * scroll bar.
 */
#include "app/canvas_pointer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/palettes.h"
#include "app_fixture.h"
#include "canvas_fixture.h"

namespace {

struct PointerTest : ::testing::Test {
    FakeSystem sys;
    AppContext ctx = fake_context(sys);
    std::unique_ptr<App> app = app_with_image(800, 600);
    // Holds references to *app and ctx, so it must be declared after both. A test that puts
    // another App into app must not use steps afterwards.
    DragSteps steps{*app, ctx};

    std::vector<Item>& items() { return app->document->items; }
    // Puts the item straight into the document without an undo step or a dirty mark, so that the
    // tests count only what the pointer causes.
    uint64_t add(Kind kind) {
        Item item = new_item(std::move(kind), Color{255, 0, 0, 255}, 4.0f);
        items().push_back(item);
        return item.id;
    }
};

Box box_of(const Item& item) {
    // The requires test is decided at compile time for each kind: those with a rect member return
    // it, the others give an empty Box.
    return std::visit(
        [](const auto& k) -> Box {
            if constexpr (requires { k.rect; }) return k.rect;
            else return {};
        },
        item.kind);
}

// An arrow must be longer than 4 pixels, and a box must exceed 2 pixels in both directions: 2 × 50
// and 100 × 1 are dropped, 2.1 × 2.1 stays. The direction does not matter, so an ellipse drawn 10
// pixels up and left counts. A pen stroke has no minimum, since a dot is a valid stroke.
TEST_F(PointerTest, SizeThresholdsOfDrawnItems) {
    struct Case {
        const char* name;
        Tool tool;
        Point from, to;
        bool added;
    } cases[] = {
        {"arrow_4_px", Tool::Arrow, {100, 100}, {104, 100}, false},
        {"arrow_4.1_px", Tool::Arrow, {100, 100}, {104.1f, 100}, true},
        {"box_2_by_50", Tool::Rect, {100, 100}, {102, 150}, false},
        {"box_2.1_by_2.1", Tool::Rect, {100, 100}, {102.1f, 102.1f}, true},
        {"ellipse_reversed", Tool::Ellipse, {100, 100}, {90, 90}, true},
        {"cover_flat", Tool::Cover, {100, 100}, {200, 101}, false},
        {"blur", Tool::Blur, {100, 100}, {130, 120}, true},
        {"pen_one_point", Tool::Pen, {100, 100}, {100, 100}, true},
    };
    for (const Case& c : cases) {
        // Items and undo steps are emptied for each case, because the counts below are absolute.
        items().clear();
        app->undo_stack.clear();
        app->tool = c.tool;
        steps.drag(c.from, {c.to});
        EXPECT_EQ(items().size(), c.added ? 1u : 0u) << c.name;
        // A drawing that is too small must also leave no undo step, or the user would undo
        // something that was never there.
        EXPECT_EQ(app->undo_stack.size(), c.added ? 1u : 0u) << c.name;
        EXPECT_TRUE(app->drag.is_idle()) << c.name;
        if (c.added) {
            EXPECT_EQ(app->selected, items()[0].id) << c.name;
        }
    }
}

TEST_F(PointerTest, NewItemsTakeTheirToolsColourAndWidth) {
    app->settings.color = 99;  // beyond the palette: the last entry
    app->settings.hl_color = 2;
    app->settings.cover_color = 1;
    app->settings.width = 7;
    app->settings.hl_width = 30;
    EXPECT_EQ(tool_color(Tool::Arrow, app->settings), PEN_COLORS.back().color);
    EXPECT_EQ(tool_color(Tool::Highlight, app->settings), HIGHLIGHT_COLORS[2].color);
    EXPECT_EQ(tool_color(Tool::Cover, app->settings), COVER_COLORS[1].color);
    // Highlighting makes a Pen with its marker flag set and takes hl_width, 30 here, instead of
    // the pen's width of 7.
    const std::optional<Item> marker = new_drawn_item(Tool::Highlight, app->settings, {1, 2});
    ASSERT_TRUE(marker);
    EXPECT_TRUE(std::get<Pen>(marker->kind).marker);
    EXPECT_FLOAT_EQ(marker->width, 30);
    // Select, Text and Crop draw nothing by dragging, so there is no item to start; callers must
    // expect an empty result.
    EXPECT_FALSE(new_drawn_item(Tool::Select, app->settings, {1, 2}));
    EXPECT_FALSE(new_drawn_item(Tool::Text, app->settings, {1, 2}));
    EXPECT_FALSE(new_drawn_item(Tool::Crop, app->settings, {1, 2}));
}

TEST_F(PointerTest, PenPointsFollowAtOneAndAHalfPointsAndShiftDrawsStraight) {
    Item pen = *new_drawn_item(Tool::Pen, app->settings, {0, 0});
    update_drawn_item(pen, {0.7f, 0}, false, 2.0f);  // 1.4 points: too close
    // The distance is measured on the screen: 0.75 pixels × zoom 2 = 1.5 points, which is just
    // enough. The point before was dropped, so the stroke has two points, not three.
    update_drawn_item(pen, {0.75f, 0}, false, 2.0f);
    EXPECT_EQ(std::get<Pen>(pen.kind).points.size(), 2u);
    update_drawn_item(pen, {5, 5}, false, 2.0f);
    // With Shift, the start and the current point are all that remains; the points gathered in
    // between are thrown away.
    update_drawn_item(pen, {9, 1}, true, 2.0f);
    EXPECT_EQ(std::get<Pen>(pen.kind).points, (std::vector<Point>{{0, 0}, {9, 1}}));
}

TEST_F(PointerTest, PenStrokesAreSimplifiedOnlyFromThreePoints) {
    // A zigzag 0.5 pixels off its chord: within 0.6 points at zoom 1, so it becomes one segment.
    Item pen = new_item(Pen{{{0, 0}, {10, 0.5f}, {20, 0}, {30, 0.5f}, {40, 0}}, false}, {}, 4);
    // The tolerance is 0.6 points divided by the zoom, so 0.6 pixels here. The peaks lie 0.5
    // pixels off the line between the ends and vanish.
    const std::optional<Item> simplified = finish_drawn_item(pen, 1.0f);
    ASSERT_TRUE(simplified);
    EXPECT_EQ(std::get<Pen>(simplified->kind).points, (std::vector<Point>{{0, 0}, {40, 0}}));
    // At zoom 0.04 the tolerance is capped at 12 pixels, not 15.
    Item wide = new_item(Pen{{{0, 0}, {50, 13}, {100, 0}}, false}, {}, 4);
    // 0.6 ÷ 0.04 would give 15 pixels and swallow the middle point, 13 pixels off the line. The
    // cap of 12 keeps it.
    EXPECT_EQ(std::get<Pen>(finish_drawn_item(wide, 0.04f)->kind).points.size(), 3u);
    // Two points are already the shortest line, so they stay even though they lie closer together
    // than the tolerance.
    Item two = new_item(Pen{{{0, 0}, {0.1f, 0}}, false}, {}, 4);
    EXPECT_EQ(std::get<Pen>(finish_drawn_item(two, 1.0f)->kind).points.size(), 2u);
}

TEST_F(PointerTest, ShiftMakesASquareThatTheReleaseNormalises) {
    Item box = *new_drawn_item(Tool::Rect, app->settings, {10, 10});
    // The longer side decides: the pointer is 30 to the right and 10 down of the start, so both
    // sides become 30 and the corner lands on (40, 40).
    update_drawn_item(box, {40, 20}, true, 1.0f);
    EXPECT_EQ(box_of(box), (Box{10, 10, 40, 40}));
    update_drawn_item(box, {-20, 20}, true, 1.0f);
    // During the drag the first corner stays at the starting point, even if that puts min_x above
    // max_x. Sorting the corners already here would lose the point the box is drawn from; that is
    // left to finish_drawn_item.
    EXPECT_EQ(box_of(box), (Box{10, 10, -20, 40}));
    EXPECT_EQ(box_of(*finish_drawn_item(box, 1.0f)), (Box{-20, 10, 10, 40}));
}

TEST_F(PointerTest, CornerHandleFlipsAcrossTheOppositeCorner) {
    // The corner opposite the handle, (100, 100), stays fixed, and the box spans from there to the
    // pointer. As the pointer has passed it on both axes, the handle is now the bottom right one;
    // the next update must use it so that the same corner stays fixed.
    const BoxHandleDrag flipped = drag_box_handle({0, 0, 100, 100}, HANDLE_TOP_LEFT, {150, 150});
    EXPECT_EQ(flipped.box, (Box{100, 100, 150, 150}));
    EXPECT_EQ(flipped.handle, HANDLE_BOTTOM_RIGHT);
    // Equal distances count as the right and bottom side.
    EXPECT_EQ(drag_box_handle({0, 0, 100, 100}, HANDLE_BOTTOM_RIGHT, {50, 50}).handle, HANDLE_BOTTOM_RIGHT);
    // For the top right handle the fixed corner is (0, 100). The pointer is left of it and below
    // it, which makes the handle the bottom left one.
    EXPECT_EQ(drag_box_handle({0, 0, 100, 100}, HANDLE_TOP_RIGHT, {-50, 150}).handle, HANDLE_BOTTOM_LEFT);
    EXPECT_EQ(drag_box_handle({0, 0, 100, 100}, HANDLE_TOP_RIGHT, {-50, 150}).box, (Box{-50, 100, 0, 150}));
}

TEST_F(PointerTest, AMoveWithoutAnUpdateLeavesTheUndoStackAsItWas) {
    app->tool = Tool::Select;
    const uint64_t id = add(Rect{{100, 100, 200, 200}, false});
    steps.press({150, 150});
    // The undo step is recorded at the press, before anything has moved. The release takes it back
    // if no update came in between, so a plain press does not cost an undo.
    EXPECT_EQ(app->undo_stack.size(), 1u);
    steps.release();
    EXPECT_TRUE(app->undo_stack.empty());
    EXPECT_FALSE(app->document->dirty);
    EXPECT_EQ(app->selected, id);
    // One update, even without movement, makes it a step.
    steps.press({150, 150});
    steps.move({150, 150});
    steps.release();
    EXPECT_EQ(app->undo_stack.size(), 1u);
    EXPECT_TRUE(app->document->dirty);
    steps.drag({150, 150}, {{160, 155}, {170, 165}});
    // From the press at (150, 150) to the last point is (20, 15), and the box has moved by just
    // that; the update in between is not added twice.
    EXPECT_EQ(box_of(items()[0]), (Box{120, 115, 220, 215}));
}

// Unlike a move, a handle drag is judged by its result: an update that leaves the box as it was
// still gives no undo step and no dirty mark.
TEST_F(PointerTest, AHandleDragThatMovedNothingLeavesNoStep) {
    app->tool = Tool::Select;
    const uint64_t id = add(Rect{{100, 100, 200, 200}, false});
    // Handles belong to the selected item, so the selection must be there before the press.
    app->selected = id;
    steps.drag({200, 200}, {{200, 200}});
    EXPECT_TRUE(app->undo_stack.empty());
    EXPECT_FALSE(app->document->dirty);
    steps.drag({200, 200}, {{250, 240}});
    EXPECT_EQ(app->undo_stack.size(), 1u);
    EXPECT_TRUE(app->document->dirty);
    EXPECT_EQ(box_of(items()[0]), (Box{100, 100, 250, 240}));
}

TEST_F(PointerTest, PressPrecedence) {
    const uint64_t rect = add(Rect{{100, 100, 200, 200}, false});
    struct Case {
        const char* name;
        Tool tool;
        Point at;  // image pixels; the image is 800 × 600 in a 1000 × 800 canvas, so it overflows nowhere
        bool middle, space, select_rect;
        decltype(DragState::state) state;  // only its alternative is compared
    } cases[] = {
        {"middle_pans_with_any_tool", Tool::Rect, {150, 150}, true, false, false, DragState::Panning{}},
        {"space_pans", Tool::Arrow, {150, 150}, false, true, true, DragState::Panning{}},
        {"crop_tool", Tool::Crop, {150, 150}, false, false, true, DragState::CropMove{}},
        {"handle_before_drawing", Tool::Rect, {200, 200}, false, false, true, DragState::DraggingHandle{}},
        {"drawing_over_an_item", Tool::Rect, {150, 150}, false, false, false, DragState::Drawing{}},
        {"select_on_item_moves", Tool::Select, {150, 150}, false, false, false, DragState::Moving{}},
        {"select_on_nothing_pans", Tool::Select, {500, 500}, false, false, true, DragState::Panning{}},
        {"text_tool_does_nothing", Tool::Text, {150, 150}, false, false, false, DragState::Idle{}},
    };
    for (const Case& c : cases) {
        // No release is sent in this loop, so the state of the previous case has to be cleared by
        // hand.
        app->drag = {};
        app->tool = c.tool;
        app->space_held = c.space;
        app->selected = c.select_rect ? std::optional<uint64_t>(rect) : std::nullopt;
        PointerFacts f;
        f.hovered = f.drag_started = true;
        f.press_origin = f.pointer = screen_of(*app, c.at);
        f.middle_down = c.middle;
        canvas_pointer(*app, ctx, f);
        // Only the kind of drag that the press started is compared, through the variant's index;
        // the data inside it does not matter here.
        EXPECT_EQ(app->drag.state.index(), c.state.index()) << c.name;
    }
    EXPECT_EQ(app->selected, std::nullopt);  // the last press on nothing deselected
}

TEST_F(PointerTest, ScrollBarsWinOverEverythingWhileTheImageOverflows) {
    // At zoom 1 the image is 3000 points high in a canvas of 800, so it overflows downwards. This
    // is a new App, which is why the test calls canvas_pointer itself.
    app = app_with_image(800, 3000, 1000, 800);
    app->tool = Tool::Rect;
    PointerFacts f;
    f.hovered = f.drag_started = f.dragged = true;
    // 995 of 1000 points across, inside the vertical bar at the right edge. The Rect tool is
    // active, yet the bar must get the press.
    f.press_origin = f.pointer = ImVec2(995, 400);
    canvas_pointer(*app, ctx, f);
    ASSERT_TRUE(std::holds_alternative<DragState::ScrollBar>(app->drag.state));
    // The thumb follows the pointer: 10 points down the 800-point track move 3000 / 800 × 10 of content.
    f.drag_started = false;
    f.delta = ImVec2(0, 10);
    canvas_pointer(*app, ctx, f);
    EXPECT_FLOAT_EQ(app->pan[1], 37.5f);
    // Panning moves against the pointer and stops at the limits.
    app->drag = DragState{DragState::Panning{}};
    // The pan stands at 37.5 and dragging down by 100 would take it to -62.5, so it stops at 0.
    f.delta = ImVec2(0, 100);
    canvas_pointer(*app, ctx, f);
    EXPECT_FLOAT_EQ(app->pan[1], 0.0f);
}

TEST_F(PointerTest, AClickSelectsWithADrawingToolAndEndsTyping) {
    app->tool = Tool::Pen;
    const uint64_t rect = add(Rect{{100, 100, 200, 200}, false});
    // The Pen tool draws on drags; a click without one selects the item below and must not leave a
    // dot behind.
    steps.click({150, 150});
    EXPECT_EQ(app->selected, rect);
    EXPECT_TRUE(items().size() == 1);
    steps.click({500, 500});
    EXPECT_EQ(app->selected, std::nullopt);
    // While typing, the click only ends typing; the selection stays.
    const uint64_t text = add(Text{{300, 300}, "hi", 20, false});
    app->selected = text;
    app->editing = text;
    steps.click({150, 150});
    EXPECT_EQ(app->editing, std::nullopt);
    EXPECT_EQ(app->selected, text);
}

TEST_F(PointerTest, CalloutTipsAndDrawnCallouts) {
    app->tool = Tool::Callout;
    steps.drag({300, 300}, {{400, 350}});
    ASSERT_EQ(items().size(), 1u);
    const uint64_t id = items()[0].id;
    EXPECT_EQ(app->editing, id);  // typing starts at once
    EXPECT_TRUE(app->focus_text_edit);
    // The callout's tip stays where the press was, while the drag leads away to where the text
    // goes.
    EXPECT_EQ(std::get<Callout>(items()[0].kind).tip, (Point{300, 300}));
    app->editing.reset();
    // The tip is dragged with the select tool even when the callout is not selected.
    app->tool = Tool::Select;
    app->selected.reset();
    // Pressed one pixel beside the tip, which is near enough to grab it. The tip then goes to the
    // pointer's position itself: the offset of (1, 1) is not kept, so it ends at (250, 260)
    // exactly.
    steps.drag({301, 301}, {{250, 260}});
    EXPECT_EQ(std::get<Callout>(items()[0].kind).tip, (Point{250, 260}));
    // With the arrow tool only when it is selected.
    app->tool = Tool::Arrow;
    app->selected.reset();
    steps.drag({250, 260}, {{150, 160}});
    EXPECT_EQ(std::get<Callout>(items()[0].kind).tip, (Point{250, 260}));
}

TEST_F(PointerTest, ADoubleClickOnATextReopensIt) {
    app->tool = Tool::Select;
    const uint64_t text = add(Text{{100, 100}, "hello", 20, false});
    steps.click({105, 110}, true);
    EXPECT_EQ(app->editing, text);
    // Reopening a text records a step before any typing; add() made none, so this is the first.
    EXPECT_EQ(app->undo_stack.size(), 1u);
}

}  // namespace
