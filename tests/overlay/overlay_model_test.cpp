/*
 * Checks the capture overlay's model by feeding it pointer, key and timer events and reading back
 * its selection, hovered rectangle, drag state, toolbar and result. A FakeSystem stands behind the
 * OverlayEnv passed to the model's functions and supplies the DPI, the modifier keys and the tree
 * of child windows, so no real windows or input are needed. Order matters within a test: the
 * cursor is set before the hovered rectangle is looked up, and that lookup comes before a click or
 * key that is to take it. The value-parameterized suites build a fresh model for each row, while
 * the fixtures PartTree and Pointer keep one fake system and one model for the length of a test.
 */
#include "overlay/overlay_model.h"

#include <gtest/gtest.h>

#include "hook/hook_mode.h"
#include "overlay_fixture.h"

namespace {

// --- Snapping -------------------------------------------------------------------------------------------------

struct SnapCase {
    // Becomes part of the test's name through case_name, so it must be unique within the suite and
    // free of blanks and punctuation, which GoogleTest rejects in parameter names.
    const char* name;
    uint32_t dpi;
    // Snapping needs window_snap on and Alt up. The rows AltHeld and SnapOff use the same point, 5
    // pixels from two edges, and each turns it off in one of the two ways.
    bool window_snap, alt;
    OverlayPoint in, out;
};

class Snapping : public testing::TestWithParam<SnapCase> {};

// The reach is 10 pixels at 96 DPI and grows with the DPI: at 144 it is 10 * 144 / 96 = 15, so x
// 115 goes to 100 while y 216, 16 away from 200, stays. A DPI of 0 counts as 96. Each axis is
// decided alone, so one coordinate can snap while the other keeps its value.
TEST_P(Snapping, MovesToNearEdges) {
    const SnapCase& c = GetParam();
    FakeSystem system{.dpi = c.dpi, .alt = c.alt};
    OverlayModel model = test_model();
    model.window_snap = c.window_snap;
    EXPECT_EQ(snap_point(model, system.env(), c.in), c.out);
}

// Edges x: 100 500 50 1000 0 1920; y: 200 600 50 900 0 1080.
INSTANTIATE_TEST_SUITE_P(Edges, Snapping,
                         testing::Values(SnapCase{"TenAwaySnaps", 96, true, false, {110, 590}, {100, 600}},
                                         SnapCase{"ElevenAwayStays", 96, true, false, {111, 589}, {111, 589}},
                                         SnapCase{"AxesIndependent", 96, true, false, {104, 400}, {100, 400}},
                                         SnapCase{"NearestWins", 96, true, false, {57, 300}, {50, 300}},
                                         SnapCase{"AltHeld", 96, true, true, {105, 205}, {105, 205}},
                                         SnapCase{"SnapOff", 96, false, false, {105, 205}, {105, 205}},
                                         SnapCase{"UnknownDpiIs96", 0, true, false, {110, 211}, {100, 211}},
                                         SnapCase{"At144FifteenSnaps", 144, true, false, {115, 216}, {100, 216}}),
                         case_name);

// On a tie the order of the window list decides: the left edge 120 belongs to the first window,
// the right edge 100 to the second. A later edge has to be strictly nearer to replace an earlier
// one.
TEST(Snapping, EqualDistanceTakesTheEarlierEdge) {
    FakeSystem system;
    Settings settings;
    // Window edges 100 and 120 come before the monitor's; 110 lies 10 from both.
    OverlayModel model = make_overlay_model(MAIN_SCREEN, {{120, 0, 300, 300, 1}, {10, 0, 100, 300, 2}}, {MAIN_SCREEN},
                                            CaptureMode::Screenshot, settings);
    EXPECT_EQ(snap_point(model, system.env(), {110, 500}).x, 120);
}

// --- What a click would select -----------------------------------------------------------------------------------

struct HoverCase {
    const char* name;
    OverlayPoint cursor;
    ScreenRect hovered;
};

class Hovering : public testing::TestWithParam<HoverCase> {};

// The lookup falls back in steps: the first window in the list that contains the cursor, else the
// monitor under it, else the whole screen. A window's rectangle is cut to the screen, so (1800,
// 900)-(2400, 1400) ends at (1920, 1200).
TEST_P(Hovering, TakesWindowMonitorOrScreen) {
    FakeSystem system;
    Settings settings;
    // Two monitors side by side on a screen that also spans an unmonitored strip (a gap in the layout).
    const ScreenRect screen{-1280, 0, 1920, 1200};
    OverlayModel model =
        make_overlay_model(screen, {{1800, 900, 2400, 1400, FRONT_WINDOW}, {100, 100, 400, 400, 2}},
                           {{0, 0, 1920, 1080}, {-1280, 0, 0, 1024}}, CaptureMode::Screenshot, settings);
    // The lookup takes its point from model.cursor, not from an argument, so the cursor has to be
    // set first.
    model.cursor = GetParam().cursor;
    update_hovered_window(model, system.env());
    EXPECT_EQ(model.hovered, GetParam().hovered);
}

// In the last row x -100 belongs to the left monitor's columns, but that monitor ends at y 1024,
// so a cursor at y 1100 is on no monitor.
INSTANTIATE_TEST_SUITE_P(Cases, Hovering,
                         testing::Values(HoverCase{"WindowClippedToScreen", {1850, 950}, {1800, 900, 1920, 1200}},
                                         HoverCase{"WindowInZOrder", {200, 200}, {100, 100, 400, 400}},
                                         HoverCase{"DesktopTakesMonitor", {-100, 500}, {-1280, 0, 0, 1024}},
                                         HoverCase{"NoMonitorTakesScreen", {-100, 1100}, {-1280, 0, 1920, 1200}}),
                         case_name);

// --- Window parts -------------------------------------------------------------------------------------------------

// The front window (100, 200)-(500, 600) holds a full-size container (frame) with a pane and a small button in it;
// the pane holds a list.
struct PartTree : testing::Test {
    // Made-up window handles. They only have to differ from each other and from FRONT_WINDOW,
    // because they serve as keys into system.children.
    static constexpr uintptr_t CONTAINER = 0x11, PANE = 0x12, BUTTON = 0x13, LIST = 0x14;
    FakeSystem system;
    OverlayModel model = test_model();

    PartTree() {
        // Ten pixels larger than the front window on each side, so after clipping it equals the
        // window and offers nothing smaller to select.
        system.children[FRONT_WINDOW] = {{CONTAINER, {90, 190, 510, 610}}};
        // Child rectangles are in screen coordinates, like the window's own. The pane runs to x
        // 700, past the window's right edge at 500, so the tests can see the clipping.
        system.children[CONTAINER] = {{BUTTON, {110, 210, 170, 240}}, {PANE, {120, 250, 700, 580}}};
        system.children[PANE] = {{LIST, {130, 300, 330, 360}}};
    }

    // The optional is dereferenced without a check, so call this only with points where the lookup
    // finds something, such as points inside the front window.
    ScreenRect hovered_at(OverlayPoint p) {
        model.cursor = p;
        update_hovered_window(model, system.env());
        return *model.hovered;
    }
};

TEST_F(PartTree, CtrlTakesDeepestPaneClippedToWindow) {
    system.ctrl = true;
    // The container covers the whole window and is passed over; the pane is clipped to the window; the list
    // (200 x 60) is deeper and replaces it.
    EXPECT_EQ(hovered_at({200, 400}), (ScreenRect{120, 250, 500, 580}));
    // The same column as the check above, but y 330 lies within the list's 300 to 360, whereas y
    // 400 is below it and leaves the pane as the deepest hit.
    EXPECT_EQ(hovered_at({200, 330}), (ScreenRect{130, 300, 330, 360}));
}

// The point is in the 60 x 30 button and above the pane, which starts at y 250. With the container
// and the button both passed over, the whole window remains.
TEST_F(PartTree, SmallChildIsPassedOver) {
    system.ctrl = true;
    EXPECT_EQ(hovered_at({120, 220}), (ScreenRect{100, 200, 500, 600}));
}

// Size is judged after clipping: the pane is 140 high by itself, but the window's bottom at 600
// leaves 600 - 560 = 40, which is too low. The 60 high list in the other tests is accepted, so the
// height limit lies above 40 and no higher than 60.
TEST_F(PartTree, ChildTooLowAfterClippingIsPassedOver) {
    system.ctrl = true;
    // Assigning replaces the container's whole list, so the button is gone as well.
    system.children[CONTAINER] = {{PANE, {120, 560, 480, 700}}};  // 40 high inside the window
    EXPECT_EQ(hovered_at({200, 580}), (ScreenRect{100, 200, 500, 600}));
}

// The false marks the pane's rectangle as unreadable. The pane can't be a result then, but the
// descent still goes through its handle, or the list inside it would never be found.
TEST_F(PartTree, UnreadableChildIsPassedOverButSearchedInto) {
    system.ctrl = true;
    system.children[CONTAINER] = {{PANE, {120, 250, 700, 580}, false}};
    EXPECT_EQ(hovered_at({200, 330}), (ScreenRect{130, 300, 330, 360}));
}

// The pane appears among its own children, ahead of the list, and both contain the point. Going on
// would ask the same window again and again, so the descent stops and keeps the pane found so far.
TEST_F(PartTree, ChildAnsweringWithItselfEndsDescent) {
    system.ctrl = true;
    system.children[PANE] = {{PANE, {120, 250, 700, 580}}, {LIST, {130, 300, 330, 360}}};
    EXPECT_EQ(hovered_at({200, 330}), (ScreenRect{120, 250, 500, 580}));
}

// Ctrl reverses the mode's default: Screenshot and Video take the window and need Ctrl for a part,
// Scrolling takes the part and needs Ctrl for the window. The point (200, 400) is in the pane but
// below the list, so the pane is the expected part.
TEST_F(PartTree, ModifierByMode) {
    struct Case {
        CaptureMode mode;
        bool ctrl;
        ScreenRect hovered;
    };
    const ScreenRect pane{120, 250, 500, 580}, window{100, 200, 500, 600};
    for (const Case& c : {Case{CaptureMode::Screenshot, false, window}, Case{CaptureMode::Screenshot, true, pane},
                          Case{CaptureMode::Video, false, window}, Case{CaptureMode::Video, true, pane},
                          Case{CaptureMode::Scrolling, false, pane}, Case{CaptureMode::Scrolling, true, window}}) {
        model.mode = c.mode;
        system.ctrl = c.ctrl;
        EXPECT_EQ(hovered_at({200, 400}), c.hovered) << int(c.mode) << " ctrl " << c.ctrl;
    }
}

// The limit bounds the work on deep or endless window trees. When it is reached without a usable
// part, the result is the window itself, not an error.
TEST_F(PartTree, DescentStopsAfterTwelveLevels) {
    system.ctrl = true;
    // Drops the tree built by the fixture's constructor, whose entry for the front window would
    // otherwise offer a pane within reach.
    system.children.clear();
    // A chain of 20 full-size containers with a pane at the bottom: the pane lies too deep to be found.
    for (uintptr_t level = 0; level < 20; ++level)
        system.children[level == 0 ? FRONT_WINDOW : 0x100 + level] = {{0x100 + level + 1, {90, 190, 510, 610}}};
    // The chain runs from FRONT_WINDOW through 0x101 to 0x114, so reaching this pane would take a
    // 21st query.
    system.children[0x100 + 20] = {{PANE, {120, 250, 480, 580}}};
    EXPECT_EQ(hovered_at({200, 400}), (ScreenRect{100, 200, 500, 600}));
    // Counts the queries of the single lookup above. A second call to hovered_at in this test
    // would add to the number.
    EXPECT_EQ(system.child_queries, 12);
}

// --- Click versus drag ----------------------------------------------------------------------------------------

struct Pointer : testing::Test {
    FakeSystem system;
    // Must stay below system, since members are initialized in the order of declaration. It is
    // made once, yet tests change system.dpi and system.ctrl afterwards and expect the model to
    // notice, so the env has to read the fake at call time.
    OverlayEnv env = system.env();
    OverlayModel model = test_model();

    void press(OverlayPoint p) { overlay_mouse_down(model, env, p); }
    void move(OverlayPoint p) { overlay_mouse_move(model, env, p); }
    void release(OverlayPoint p) { overlay_mouse_up(model, env, p); }
    // Sends exactly one move, and the release lands on the same point as that move.
    void drag(OverlayPoint from, OverlayPoint to) {
        press(from);
        move(to);
        release(to);
    }
    // Sets up a finished selection without going through the pointer. The layout call is needed
    // because writing the field alone creates no buttons to hit or count.
    void select(ScreenRect r) {
        model.selection = r;
        layout_overlay_toolbar(model, env);
    }
};

// A click takes whatever model.hovered already holds, since a press with nothing selected doesn't
// look it up. That is why the lookup is done by hand first.
TEST_F(Pointer, ClickSelectsHoveredWindow) {
    model.cursor = {300, 300};
    update_hovered_window(model, env);
    drag({300, 300}, {303, 297});  // 3 pixels is still a click
    EXPECT_EQ(model.selection, (ScreenRect{100, 200, 500, 600}));
    EXPECT_EQ(model.toolbar.size(), 4u);
}

// One axis beyond 3 pixels is enough to make it a drag. The result is 4 wide, which is also the
// smallest size that is kept.
TEST_F(Pointer, DragBeyondThreePixelsSpansSnappedRectangle) {
    model.window_snap = false;
    drag({700, 700}, {704, 720});
    EXPECT_EQ(model.selection, (ScreenRect{700, 700, 704, 720}));
}

// Start and end snap separately: 103 to 100 and 195 to 200 at the press, 495 to 500 and 604 to 600
// at the other end, which gives exactly the front window.
TEST_F(Pointer, DragSnapsBothEnds) {
    drag({103, 195}, {495, 604});
    EXPECT_EQ(model.selection, (ScreenRect{100, 200, 500, 600}));
}

TEST_F(Pointer, ThinDragLeavesNoSelection) {
    model.window_snap = false;
    press({700, 700});
    move({703, 760});
    move({703, 760});
    release({703, 760});  // moved (more than 3 in y) but only 3 wide
    // The 60 pixels in y made this a drag, so it doesn't fall back to the hovered rectangle as a
    // click would.
    EXPECT_EQ(model.selection, std::nullopt);
    EXPECT_TRUE(model.toolbar.empty());
}

// The point is inside the second window, yet the screen is selected: with hovered unset, neither
// the press nor the move of this click fills it in.
TEST_F(Pointer, ClickWithoutHoveredTakesScreen) {
    model.hovered.reset();
    drag({700, 700}, {700, 700});
    EXPECT_EQ(model.selection, MAIN_SCREEN);
}

TEST_F(Pointer, PressOutsideSelectionDropsItAndStartsNewRectangle) {
    select({100, 100, 200, 200});
    press({600, 600});
    EXPECT_EQ(model.selection, std::nullopt);
    EXPECT_TRUE(model.toolbar.empty());
    EXPECT_TRUE(std::holds_alternative<DragNewRect>(model.drag));
    EXPECT_EQ(model.hovered, (ScreenRect{50, 50, 1000, 900}));  // recomputed at the press point
}

// The selection follows the pointer's offset, here (-10, +10). Its new top of 610 is 10 pixels
// from the window edge at 600 and would snap if it were a drag's end point, but a moved selection
// is not snapped.
TEST_F(Pointer, MoveKeepsSizeAndHidesToolbarUntilRelease) {
    select({600, 600, 700, 650});
    press({650, 620});
    EXPECT_TRUE(model.toolbar.empty());
    move({640, 630});
    EXPECT_EQ(model.selection, (ScreenRect{590, 610, 690, 660}));
    release({640, 630});
    EXPECT_FALSE(model.toolbar.empty());
}

struct ClampCase {
    const char* name;
    ScreenRect start;
    // The press must lie inside start to grab the selection; the difference between the two points
    // is the offset applied to it.
    OverlayPoint press, to;
    ScreenRect moved;
};

class MoveClamp : public testing::TestWithParam<ClampCase> {};

// The selection keeps its size and only its position is limited. For 200 x 100 on the 1920 x 1080
// screen the largest left is 1920 - 200 = 1720 and the largest top 1080 - 100 = 980. At 2000 wide
// the largest left would be -80, below the smallest, 0, and 0 wins.
TEST_P(MoveClamp, HoldsInsideScreen) {
    FakeSystem system;
    OverlayModel model = test_model();
    model.selection = GetParam().start;
    overlay_mouse_down(model, system.env(), GetParam().press);
    overlay_mouse_move(model, system.env(), GetParam().to);
    EXPECT_EQ(model.selection, GetParam().moved);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveClamp,
    testing::Values(
        ClampCase{"PastLeftTop", {100, 100, 300, 200}, {150, 150}, {0, 0}, {0, 0, 200, 100}},
        ClampCase{"PastRightBottom", {100, 100, 300, 200}, {150, 150}, {5000, 5000}, {1720, 980, 1920, 1080}},
        // Put outside by arrow keys: a drag brings it back.
        ClampCase{"BackFromOutside", {-500, 100, -300, 200}, {-400, 150}, {-390, 150}, {0, 100, 200, 200}},
        // Wider and higher than the screen (grown with Shift+arrows): the limits cross; pinned to the
        // screen's left and top wherever the pointer goes.
        ClampCase{"WiderThanScreenPinsLeft", {10, 10, 2010, 1110}, {500, 500}, {100, 900}, {0, 0, 2000, 1100}},
        ClampCase{
            "WiderThanScreenPinsLeftGoingRight", {10, 10, 2010, 1110}, {500, 500}, {1500, 50}, {0, 0, 2000, 1100}}),
    case_name);

// --- Handles ------------------------------------------------------------------------------------------------------

struct HandleCase {
    OverlayPoint point;
    std::optional<int> handle;
    OverlayCursor cursor;
};

// Handles are numbered clockwise from the top left corner, with even numbers on corners and odd
// ones on the middles of edges. Opposite handles share a cursor. A point that misses them all
// gives SizeAll inside the selection and Cross outside.
TEST_F(Pointer, HandleHitAreasAndCursors) {
    select({400, 300, 800, 600});
    // At 96 DPI the hit square reaches 9 pixels from the handle point.
    for (const HandleCase& c :
         {HandleCase{{391, 291}, 0, OverlayCursor::SizeNwse},
          HandleCase{{390, 300}, std::nullopt, OverlayCursor::Cross}, HandleCase{{600, 309}, 1, OverlayCursor::SizeNs},
          HandleCase{{809, 300}, 2, OverlayCursor::SizeNesw}, HandleCase{{800, 450}, 3, OverlayCursor::SizeWe},
          HandleCase{{800, 600}, 4, OverlayCursor::SizeNwse}, HandleCase{{600, 591}, 5, OverlayCursor::SizeNs},
          HandleCase{{400, 609}, 6, OverlayCursor::SizeNesw}, HandleCase{{400, 450}, 7, OverlayCursor::SizeWe},
          HandleCase{{500, 400}, std::nullopt, OverlayCursor::SizeAll}}) {
        EXPECT_EQ(hit_selection_handle(model, env, c.point), c.handle) << c.point.x << "," << c.point.y;
        EXPECT_EQ(overlay_cursor(model, env, c.point), c.cursor) << c.point.x << "," << c.point.y;
    }
    system.dpi = 192;  // 10 + 8
    // The reach is now 18 pixels: 400 - 18 = 382 still hits, while 381 on the next line misses.
    EXPECT_EQ(hit_selection_handle(model, env, {382, 282}), 0);
    EXPECT_EQ(hit_selection_handle(model, env, {381, 300}), std::nullopt);
}

// The point is exactly on handle 4, but with a 6 x 6 selection it is also only 6 pixels from
// handle 0, within the reach of 9. The lowest number wins.
TEST_F(Pointer, OverlappingHandlesTakeTheFirst) {
    select({400, 300, 406, 306});
    EXPECT_EQ(hit_selection_handle(model, env, {406, 306}), 0);
}

// The corner opposite the grabbed one, (800, 600), stays fixed. Once the pointer passes it, left
// and right as well as top and bottom swap, so the rectangle never has a negative size.
TEST_F(Pointer, ResizePastOppositeEdgeFlips) {
    model.window_snap = false;
    select({400, 300, 800, 600});
    press({400, 300});
    // The point is outside the selection and would show Cross, but during a resize the cursor
    // follows the grabbed handle rather than the position.
    EXPECT_EQ(overlay_cursor(model, env, {900, 700}), OverlayCursor::SizeNwse);
    move({900, 700});
    EXPECT_EQ(model.selection, (ScreenRect{800, 600, 900, 700}));
    release({900, 700});
    EXPECT_EQ(model.toolbar.size(), 4u);
}

TEST_F(Pointer, ResizeOneEdgeSnaps) {
    select({400, 300, 800, 600});
    press({800, 450});  // handle 3: the right edge only
    // The right edge goes from 995 to the second window's edge at 1000. The change in y has no
    // effect, because this handle controls no horizontal edge.
    move({995, 460});
    EXPECT_EQ(model.selection, (ScreenRect{400, 300, 1000, 600}));
}

// The height left is 303 - 300 = 3, one below the smallest size kept, so the release discards the
// selection together with its toolbar.
TEST_F(Pointer, ResizeToThreePixelsDropsSelection) {
    model.window_snap = false;
    select({400, 300, 800, 600});
    press({600, 600});  // handle 5: bottom
    move({600, 303});
    release({600, 303});
    EXPECT_EQ(model.selection, std::nullopt);
    EXPECT_TRUE(model.toolbar.empty());
    // Nothing in this test sets hovered directly, so the pointer handling must have looked it up;
    // the next click then has a rectangle to take.
    ASSERT_TRUE(model.hovered);
}

// --- Toolbar buttons ----------------------------------------------------------------------------------------------

TEST_F(Pointer, ToolbarButtonActsOnReleaseOverSameButton) {
    select({400, 300, 800, 600});
    // Copied by value, because the toolbar's entries are rebuilt whenever it is laid out and a
    // reference could dangle.
    const ScreenRect copy = model.toolbar[1].rect;
    const OverlayPoint on_copy{copy.left + 2, copy.top + 2};
    EXPECT_EQ(overlay_cursor(model, env, on_copy), OverlayCursor::Hand);
    press(on_copy);
    EXPECT_EQ(model.selection, (ScreenRect{400, 300, 800, 600}));  // a press on a button keeps the selection
    // Right and bottom are exclusive, so this is the button's last pixel. The release may be at
    // another point than the press as long as it hits the same button.
    release({copy.right - 1, copy.bottom - 1});
    EXPECT_EQ(model.result, OverlayResult::Copy);
}

// The result stays Open, meaning the overlay goes on. The toolbar is still complete and the
// highlight is on the button under the pointer, not on the one pressed.
TEST_F(Pointer, ReleaseOverOtherButtonOnlyLaysOutAgain) {
    select({400, 300, 800, 600});
    const ScreenRect edit = model.toolbar[0].rect, save = model.toolbar[2].rect;
    press({edit.left + 1, edit.top + 1});
    move({save.left + 1, save.top + 1});
    EXPECT_EQ(model.hovered_button, 2u);
    release({save.left + 1, save.top + 1});
    EXPECT_EQ(model.result, OverlayResult::Open);
    EXPECT_EQ(model.toolbar.size(), 4u);
    EXPECT_EQ(model.hovered_button, 2u);
}

TEST_F(Pointer, RightClickCancels) {
    overlay_right_button_up(model);
    EXPECT_EQ(model.result, OverlayResult::Cancel);
}

// --- Double-click and Enter confirm by mode ----------------------------------------------------------------------

TEST(Confirming, ByModeAndDefaultAction) {
    struct Case {
        CaptureMode mode;
        bool open_editor;
        OverlayResult result;
    };
    FakeSystem system;
    for (const Case& c : {Case{CaptureMode::Screenshot, true, OverlayResult::Edit},
                          Case{CaptureMode::Screenshot, false, OverlayResult::Copy},
                          Case{CaptureMode::Scrolling, true, OverlayResult::StartScrolling},
                          Case{CaptureMode::Video, false, OverlayResult::StartRecording}}) {
        // A new model for each way of confirming, since a result set by the first would hide
        // whether the second works.
        OverlayModel by_click = test_model(c.mode, c.open_editor);
        by_click.selection = ScreenRect{600, 600, 800, 800};
        overlay_double_click(by_click, system.env(), {700, 700});
        EXPECT_EQ(by_click.result, c.result);

        OverlayModel by_keys = test_model(c.mode, c.open_editor);
        by_keys.cursor = {300, 300};
        update_hovered_window(by_keys, system.env());
        // Without a selection Enter only selects, so confirming from the keyboard takes two
        // presses. The hovered lookup above provides what the first one takes.
        overlay_key_action(by_keys, system.env(), OVERLAY_VK_ENTER, 0);
        EXPECT_EQ(by_keys.result, OverlayResult::Open);  // the first Enter takes the hovered window
        EXPECT_EQ(by_keys.selection, (ScreenRect{100, 200, 500, 600}));
        EXPECT_FALSE(by_keys.toolbar.empty());
        overlay_key_action(by_keys, system.env(), OVERLAY_VK_ENTER, 0);
        EXPECT_EQ(by_keys.result, c.result);
    }
}

// Outside the selection a double-click acts as a plain press: it drops the selection and begins a
// new rectangle instead of confirming.
TEST_F(Pointer, DoubleClickOutsideSelectionStartsNewRectangle) {
    select({600, 600, 800, 800});
    overlay_double_click(model, env, {100, 100});
    EXPECT_EQ(model.result, OverlayResult::Open);
    EXPECT_EQ(model.selection, std::nullopt);
    EXPECT_TRUE(std::holds_alternative<DragNewRect>(model.drag));
}

// --- Keys ---------------------------------------------------------------------------------------------------------

struct KeyCase {
    const char* name;
    CaptureMode mode;
    std::optional<ScreenRect> selection;
    uint32_t vk, bits;
    std::optional<ScreenRect> selection_after;
    OverlayResult result;
};

class Keys : public testing::TestWithParam<KeyCase> {};

// Each row is one key press on a model whose hovered rectangle is the front window, so Ctrl+C and
// similar keys have something to take when the row has no selection.
TEST_P(Keys, Act) {
    const KeyCase& c = GetParam();
    FakeSystem system;
    OverlayModel model = test_model(c.mode);
    model.cursor = {300, 300};
    update_hovered_window(model, system.env());  // the front window (100, 200)-(500, 600)
    model.selection = c.selection;
    const OverlayEffect effect = overlay_key_action(model, system.env(), c.vk, c.bits);
    // Holds for every row, including keys that change nothing, such as X or an arrow without a
    // selection.
    EXPECT_TRUE(effect.repaint);
    EXPECT_EQ(model.selection, c.selection_after);
    EXPECT_EQ(model.result, c.result);
}

// 5 x 10, chosen close to the smallest size of 4: one Shift+Left is allowed and gives width 4,
// while Shift+Ctrl+Up would take 10 from the height and is stopped at 4.
constexpr ScreenRect SEL{400, 300, 405, 310};
constexpr uint32_t CTRL = OVERLAY_KEY_CTRL, SHIFT = OVERLAY_KEY_SHIFT, ALT = OVERLAY_KEY_ALT;
constexpr auto SHOT = CaptureMode::Screenshot;
constexpr auto OPEN = OverlayResult::Open;
// Must match the front window in test_model, as it is the expected selection when a key takes the
// hovered rectangle.
constexpr ScreenRect FRONT{100, 200, 500, 600};

// Arrows move by 1 pixel, or by 10 with Ctrl, and may leave the screen. With Shift they shift only
// the right or bottom edge, and only the axis of the arrow is held to the minimum, so a height of
// 2 survives Shift+Right.
INSTANTIATE_TEST_SUITE_P(
    Table, Keys,
    testing::Values(
        KeyCase{"EscCancels", SHOT, SEL, OVERLAY_VK_ESCAPE, 0, SEL, OverlayResult::Cancel},
        KeyCase{"CtrlASelectsScreen", SHOT, std::nullopt, 'A', CTRL, MAIN_SCREEN, OPEN},
        KeyCase{"AWithoutCtrl", SHOT, std::nullopt, 'A', 0, std::nullopt, OPEN},
        KeyCase{"CtrlCTakesHovered", SHOT, std::nullopt, 'C', CTRL, FRONT, OverlayResult::Copy},
        KeyCase{"CtrlCKeepsSelection", SHOT, SEL, 'C', CTRL, SEL, OverlayResult::Copy},
        KeyCase{"CtrlAltCLikeCtrlC", SHOT, SEL, 'C', CTRL | ALT, SEL, OverlayResult::Copy},
        KeyCase{"CWithoutCtrl", SHOT, SEL, 'C', 0, SEL, OPEN},
        KeyCase{"CtrlSSaves", SHOT, SEL, 'S', CTRL, SEL, OverlayResult::Save},
        KeyCase{"CtrlCNotInScrolling", CaptureMode::Scrolling, SEL, 'C', CTRL, SEL, OPEN},
        KeyCase{"CtrlSNotInVideo", CaptureMode::Video, std::nullopt, 'S', CTRL, std::nullopt, OPEN},
        KeyCase{"LeftMoves", SHOT, SEL, OVERLAY_VK_LEFT, 0, ScreenRect{399, 300, 404, 310}, OPEN},
        KeyCase{"CtrlDownMovesTen", SHOT, SEL, OVERLAY_VK_DOWN, CTRL, ScreenRect{400, 310, 405, 320}, OPEN},
        KeyCase{"MovesPastScreen", SHOT, ScreenRect{0, 0, 10, 10}, OVERLAY_VK_UP, 0, ScreenRect{0, -1, 10, 9}, OPEN},
        KeyCase{"ShiftLeftNarrows", SHOT, SEL, OVERLAY_VK_LEFT, SHIFT, ScreenRect{400, 300, 404, 310}, OPEN},
        KeyCase{"ShiftLeftStopsAtFour", SHOT, ScreenRect{400, 300, 404, 310}, OVERLAY_VK_LEFT, SHIFT,
                ScreenRect{400, 300, 404, 310}, OPEN},
        KeyCase{"ShiftCtrlUpStopsAtFour", SHOT, SEL, OVERLAY_VK_UP, SHIFT | CTRL, ScreenRect{400, 300, 405, 304}, OPEN},
        KeyCase{"ShiftRightGrows", SHOT, SEL, OVERLAY_VK_RIGHT, SHIFT, ScreenRect{400, 300, 406, 310}, OPEN},
        // A selection taken from a window that is only 2 pixels high on screen: the other edge stays.
        KeyCase{"ShiftRightKeepsThinHeight", SHOT, ScreenRect{400, 300, 405, 302}, OVERLAY_VK_RIGHT, SHIFT,
                ScreenRect{400, 300, 406, 302}, OPEN},
        KeyCase{"ArrowWithoutSelection", SHOT, std::nullopt, OVERLAY_VK_RIGHT, 0, std::nullopt, OPEN},
        KeyCase{"OtherKey", SHOT, SEL, 'X', CTRL, SEL, OPEN}),
    case_name);

// The press inside the selection starts a move and hides the toolbar. The first Esc ends only that
// drag, gives back the mouse capture and restores the toolbar; the overlay closes with the second.
TEST_F(Pointer, EscEndsDragFirstThenCancels) {
    select({400, 300, 800, 600});
    press({500, 400});
    const OverlayEffect effect = overlay_key_action(model, env, OVERLAY_VK_ESCAPE, 0);
    EXPECT_TRUE(effect.release_capture);
    EXPECT_TRUE(std::holds_alternative<DragNone>(model.drag));
    EXPECT_EQ(model.toolbar.size(), 4u);
    EXPECT_EQ(model.result, OverlayResult::Open);
    overlay_key_action(model, env, OVERLAY_VK_ESCAPE, 0);
    EXPECT_EQ(model.result, OverlayResult::Cancel);
}

TEST_F(Pointer, ArrowKeysLayOutToolbarAgain) {
    select({400, 300, 800, 600});
    // Compared as a difference, so the test doesn't depend on the button sizes or on where the
    // toolbar is placed.
    const int32_t before = model.toolbar[0].rect.left;
    overlay_key_action(model, env, OVERLAY_VK_RIGHT, CTRL);
    EXPECT_EQ(model.toolbar[0].rect.left, before + 10);
}

// --- Timer --------------------------------------------------------------------------------------------------------

TEST_F(Pointer, TimerRepaintsOnlyWhenHoveredChanges) {
    system.children[FRONT_WINDOW] = {{0x99, {120, 250, 480, 580}}};
    model.cursor = {300, 300};
    EXPECT_TRUE(overlay_timer_tick(model, env).repaint);  // hovered was unset
    EXPECT_FALSE(overlay_timer_tick(model, env).repaint);
    // Ctrl changes what is hovered, but no move event reports it, so the tick has to look again.
    system.ctrl = true;  // Ctrl pressed without a pointer move
    EXPECT_TRUE(overlay_timer_tick(model, env).repaint);
    EXPECT_EQ(model.hovered, (ScreenRect{120, 250, 480, 580}));
    select({0, 0, 10, 10});
    system.ctrl = false;
    // Releasing Ctrl would switch hovered back to the window if the lookup still ran. With a
    // selection present it doesn't, so nothing changes and no repaint is asked for.
    EXPECT_FALSE(overlay_timer_tick(model, env).repaint);
    EXPECT_EQ(model.hovered, (ScreenRect{120, 250, 480, 580}));  // nothing is detected while selected
}

}  // namespace
