/*
 * Checks the overlay's toolbar, the scene built from the model, the dimming of pixels and the
 * areas to repaint. The fake system measures text as 7 pixels per byte by 16 high, so the expected
 * rectangles can be worked out by hand. Most tests change the model, call layout_overlay_toolbar
 * or update_hovered_window to bring the derived parts up to date, and then read overlay_scene.
 * Labels, and with them button widths, follow the global UI_LANG, so tests that depend on it set
 * it through a scope that restores it.
 */
#include "overlay/overlay_layout.h"

#include <gtest/gtest.h>

#include "overlay/overlay_dim.h"
#include "overlay_fixture.h"
#include "settings/ui_lang.h"

namespace {

// Sets the language for the life of the object; 0 is German, 1 is English. The member initializer
// of saved runs before the constructor's body, so it holds the earlier value. Scopes may be
// nested, as they are undone in reverse order.
struct UiLangScope {
    uint8_t saved = UI_LANG.load();
    explicit UiLangScope(uint8_t lang) { UI_LANG = lang; }
    ~UiLangScope() { UI_LANG = saved; }
};

struct Layout : testing::Test {
    FakeSystem system;
    // The functions in env point back to system, so system must be declared first and must not
    // move. A later change such as system.dpi = 144 takes effect without a new env.
    OverlayEnv env = system.env();
    OverlayModel model = test_model();
    UiLangScope english{1};

    // Selects a rectangle and lays out the toolbar for it. Both steps belong together: the button
    // rectangles are kept in the model and do not follow the selection by themselves.
    void select(ScreenRect r) {
        model.selection = r;
        layout_overlay_toolbar(model, env);
    }
    // The toolbar's outer box: the buttons plus the inner margin.
    ScreenRect toolbar_box(int32_t pad = 5) const {
        return {model.toolbar.front().rect.left - pad, model.toolbar.front().rect.top - pad,
                model.toolbar.back().rect.right + pad, model.toolbar.back().rect.bottom + pad};
    }
};

// --- Toolbar buttons per mode -------------------------------------------------------------------------------------

struct ButtonsCase {
    const char* name;
    CaptureMode mode;
    bool open_editor;
    uint8_t lang;
    // This list and the two below run in parallel, with one entry per button from left to right.
    // An empty label stands for the cancel button, which shows only its glyph.
    std::vector<std::string> labels;
    std::vector<OverlayResult> results;
    std::vector<bool> primary;
};

class ToolbarButtons : public testing::TestWithParam<ButtonsCase> {};

TEST_P(ToolbarButtons, ByModeAndLanguage) {
    const ButtonsCase& c = GetParam();
    UiLangScope lang{c.lang};
    FakeSystem system;
    OverlayModel model = test_model(c.mode, c.open_editor);
    model.selection = ScreenRect{400, 300, 800, 600};
    // The temporary env refers to the local system, which outlives the call.
    layout_overlay_toolbar(model, system.env());
    std::vector<std::string> labels;
    std::vector<OverlayResult> results;
    std::vector<bool> primary;
    for (const OverlayButton& b : model.toolbar) {
        labels.push_back(b.label);
        results.push_back(b.result);
        primary.push_back(b.primary);
    }
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(primary, c.primary);
    // In each mode the last button carries the cancel glyph, whatever comes before it.
    EXPECT_EQ(model.toolbar.back().glyph, U'\xE711');
}

using R = OverlayResult;
// In screenshot mode open_editor moves the primary mark from Copy to Edit. Scrolling and video
// have a single action, which is the primary one.
INSTANTIATE_TEST_SUITE_P(Modes, ToolbarButtons,
                         testing::Values(ButtonsCase{"ScreenshotCopyDefault",
                                                     CaptureMode::Screenshot,
                                                     false,
                                                     1,
                                                     {"Edit", "Copy", "Save", ""},
                                                     {R::Edit, R::Copy, R::Save, R::Cancel},
                                                     {false, true, false, false}},
                                         ButtonsCase{"ScreenshotEditDefaultGerman",
                                                     CaptureMode::Screenshot,
                                                     true,
                                                     0,
                                                     {"Bearbeiten", "Kopieren", "Speichern", ""},
                                                     {R::Edit, R::Copy, R::Save, R::Cancel},
                                                     {true, false, false, false}},
                                         ButtonsCase{"Scrolling",
                                                     CaptureMode::Scrolling,
                                                     true,
                                                     1,
                                                     {"Start scrolling", ""},
                                                     {R::StartScrolling, R::Cancel},
                                                     {true, false}},
                                         ButtonsCase{"VideoGerman",
                                                     CaptureMode::Video,
                                                     true,
                                                     0,
                                                     {"Aufnahme starten", ""},
                                                     {R::StartRecording, R::Cancel},
                                                     {true, false}}),
                         case_name);

TEST_F(Layout, ButtonSizesAt96And144Dpi) {
    select({400, 300, 800, 600});
    // 12 + 16 + 12 around the glyph, the label ("Edit", 28 wide) after a 7 gap; the cancel button loses 2.
    EXPECT_EQ(model.toolbar[0].rect.right - model.toolbar[0].rect.left, 40 + 28 + 7);
    // The same 12 + 16 + 12 without a label, less 2.
    EXPECT_EQ(model.toolbar[3].rect.right - model.toolbar[3].rect.left, 38);
    EXPECT_EQ(model.toolbar[0].rect.bottom - model.toolbar[0].rect.top, 34);
    EXPECT_EQ(model.toolbar[1].rect.left - model.toolbar[0].rect.right, 4);
    system.dpi = 144;
    // The layout has to run again, since the rectangles in the model are still those of 96 DPI.
    layout_overlay_toolbar(model, env);
    // Each part is scaled by 1.5: twice 18 of padding, a glyph of 24, and 3 less instead of 2. The
    // height grows from 34 to 51.
    EXPECT_EQ(model.toolbar[3].rect.right - model.toolbar[3].rect.left, 36 + 24 - 3);
    EXPECT_EQ(model.toolbar[3].rect.bottom - model.toolbar[3].rect.top, 51);
}

TEST_F(Layout, NoToolbarWithoutSelectionOrWhileShaping) {
    layout_overlay_toolbar(model, env);
    EXPECT_TRUE(model.toolbar.empty());
    model.selection = ScreenRect{400, 300, 800, 600};
    // There is a selection now, but a drag is under way, and that alone keeps the toolbar away.
    model.drag = DragMove{{500, 400}, *model.selection};
    layout_overlay_toolbar(model, env);
    EXPECT_TRUE(model.toolbar.empty());
}

// --- Placement ----------------------------------------------------------------------------------------------------

struct PlaceCase {
    const char* name;
    ScreenRect selection;
    // The width is three buttons of 75, the cancel button of 38, three gaps of 4 and twice the
    // margin: 225 + 38 + 12 + 10 = 285. The height is 34 + 10.
    ScreenRect box;  // toolbar buttons plus the 5-pixel inner margin; 285 x 44 in English at 96 DPI
};

class ToolbarPlacement : public testing::TestWithParam<PlaceCase> {};

TEST_P(ToolbarPlacement, BelowAboveOrInside) {
    UiLangScope english{1};
    FakeSystem system;
    Settings settings;
    // The primary monitor and one to its left; the screen is their union.
    OverlayModel model = make_overlay_model({-1280, 0, 1920, 1080}, {}, {{0, 0, 1920, 1080}, {-1280, 0, 0, 1024}},
                                            CaptureMode::Screenshot, settings);
    model.selection = GetParam().selection;
    layout_overlay_toolbar(model, system.env());
    // Must stop the test on failure, because front() and back() of an empty toolbar are undefined.
    ASSERT_EQ(model.toolbar.size(), 4u);
    const ScreenRect box{model.toolbar.front().rect.left - 5, model.toolbar.front().rect.top - 5,
                         model.toolbar.back().rect.right + 5, model.toolbar.back().rect.bottom + 5};
    EXPECT_EQ(box, GetParam().box);
}

// "Below" traced: the middle of 400 and 800 is 600, less 142 (half of 285) gives the left edge
// 458; the top is 600 + 10. Above, the top is 300 - 10 - 44 = 246. On the left monitor, which ends
// at 1024, the limit is 1014: 1000 + 10 + 44 is too much, so the box goes to 100 - 54 = 46,
// although the taller primary monitor would have had room.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolbarPlacement,
    testing::Values(
        // Centred under the selection, 10 below it.
        PlaceCase{"Below", {400, 300, 800, 600}, {458, 610, 743, 654}},
        // The bottom 10 pixels of the monitor stay free: 1017 + 10 + 44 > 1070.
        PlaceCase{"AboveWhenNoRoomBelow", {400, 300, 800, 1017}, {458, 246, 743, 290}},
        PlaceCase{"BelowJustFits", {400, 300, 800, 1016}, {458, 1026, 743, 1070}},
        // A full-height selection: inside, at its bottom edge.
        PlaceCase{"InsideWhenNoRoomAnywhere", {0, 0, 1920, 1080}, {818, 1026, 1103, 1070}},
        // Held 10 inside the monitor that holds the selection's middle, also on a monitor left of the primary.
        PlaceCase{"HeldInsideLeftEdge", {0, 100, 60, 200}, {10, 210, 295, 254}},
        PlaceCase{"HeldInsideRightEdge", {1880, 100, 1920, 200}, {1625, 210, 1910, 254}},
        PlaceCase{"OnLeftMonitor", {-1280, 100, -1200, 200}, {-1270, 210, -985, 254}},
        PlaceCase{"LeftMonitorIsShorter", {-800, 100, -400, 1000}, {-742, 46, -457, 90}}),
    case_name);

// --- The scene ----------------------------------------------------------------------------------------------------

TEST_F(Layout, HoveringShowsThickBorderSizeAndHint) {
    model.cursor = {300, 300};
    // The scene shows model.hovered, which this call derives from the cursor. The point lies in
    // both windows of the test model, and the front one, listed first, wins.
    update_hovered_window(model, env);
    const OverlayScene scene = overlay_scene(model, env);
    EXPECT_EQ(scene.bright, (ScreenRect{100, 200, 500, 600}));
    ASSERT_EQ(scene.border.size(), 4u);
    // The first band is the top one. The border lies outside the rectangle, so it reaches 3 pixels
    // past it to the left, the right and above.
    EXPECT_EQ(scene.border[0], (ScreenRect{97, 197, 503, 200}));  // 3 pixels for a hovered rectangle
    EXPECT_TRUE(scene.handles.empty());
    ASSERT_TRUE(scene.size_text && scene.size_box);
    EXPECT_EQ(scene.size_text->text, "400 × 400");
    // "400 × 400" is 10 bytes: 70 + 16 by 16 + 8, its bottom 6 above the rectangle.
    EXPECT_EQ(scene.size_box->rect, (ScreenRect{100, 170, 186, 194}));
    EXPECT_EQ(scene.size_text->font, (OverlayFont{.height_px = 13, .weight = 600}));
    ASSERT_TRUE(scene.hint_text && scene.hint_box);
    EXPECT_EQ(scene.hint_text->text, overlay_hint_text(CaptureMode::Screenshot));
    const int32_t hint_w = 7 * static_cast<int32_t>(scene.hint_text->text.size()) + 32;
    // The left edge is rounded once and the width added to it, so the box keeps its full width
    // even when 1920 - hint_w is odd.
    EXPECT_EQ(scene.hint_box->rect, (ScreenRect{(1920 - hint_w) / 2, 24, (1920 - hint_w) / 2 + hint_w, 24 + 32}));
    EXPECT_EQ(scene.hint_box->outline, (Rgb{70, 74, 80}));
    EXPECT_FALSE(scene.toolbar);
}

TEST_F(Layout, SizeLabelGoesInsideAtTopOfScreen) {
    model.hovered = ScreenRect{0, 20, 300, 200};  // the label (24 high, 6 gap) does not fit above
    const OverlayScene scene = overlay_scene(model, env);
    ASSERT_TRUE(scene.size_box);
    // Above the rectangle the label would start at 20 - 6 - 24 = -10, off the screen. So it moves
    // inside, 6 from the left and top edges. At a top of 30, below, it starts exactly at 0 and may
    // stay above.
    EXPECT_EQ(scene.size_box->rect, (ScreenRect{6, 26, 6 + 86, 26 + 24}));
    model.hovered = ScreenRect{0, 30, 300, 200};  // just fits
    EXPECT_EQ(overlay_scene(model, env).size_box->rect, (ScreenRect{0, 0, 86, 24}));
}

TEST_F(Layout, SelectionShowsThinBorderHandlesAndToolbar) {
    select({400, 300, 800, 600});
    // An index into model.toolbar: the Copy button, which is also the primary one here.
    model.hovered_button = 1;
    const OverlayScene scene = overlay_scene(model, env);
    // A selection has a border of 2 pixels, against 3 for a hovered window.
    EXPECT_EQ(scene.border[0], (ScreenRect{398, 298, 802, 300}));
    ASSERT_EQ(scene.handles.size(), 8u);
    // The first handle sits on the top left corner (400, 300): 11 pixels wide from 5 before it,
    // with an inner square of 7 from 3 before it.
    EXPECT_EQ(scene.handles[0].outer, (ScreenRect{395, 295, 406, 306}));
    EXPECT_EQ(scene.handles[0].inner, (ScreenRect{397, 297, 404, 304}));
    EXPECT_FALSE(scene.hint_text);
    ASSERT_TRUE(scene.toolbar);
    const SceneToolbar& bar = *scene.toolbar;
    EXPECT_EQ(bar.frame.rect, (ScreenRect{458, 610, 743, 654}));
    // The shadow reaches 1 pixel further right and 3 further down than the frame, so a repaint of
    // the frame alone would leave a strip behind.
    EXPECT_EQ(bar.shadow.rect, (ScreenRect{459, 612, 744, 657}));
    EXPECT_EQ(bar.frame.outline, (Rgb{222, 224, 229}));
    ASSERT_EQ(bar.buttons.size(), 4u);
    EXPECT_EQ(bar.buttons[0].box.fill, OVERLAY_WHITE);
    EXPECT_EQ(bar.buttons[1].box.fill, (Rgb{0, 128, 133}));  // primary and hovered
    EXPECT_EQ(bar.buttons[1].label->font.weight, 600);
    EXPECT_EQ(bar.buttons[0].label->font.weight, 400);
    EXPECT_FALSE(bar.buttons[3].label);
    EXPECT_EQ(bar.buttons[0].glyph.text, "\xEE\x9C\x8F");  // U+E70F
    EXPECT_EQ(bar.buttons[0].glyph.rect.left, bar.buttons[0].box.rect.left + 12);
    // Left padding, glyph and gap, the same numbers that make up the button's width.
    EXPECT_EQ(bar.buttons[0].label->rect.left, bar.buttons[0].box.rect.left + 12 + 16 + 7);
    EXPECT_FALSE(bar.buttons[0].label->centred);
}

TEST_F(Layout, ButtonColours) {
    select({400, 300, 800, 600});
    struct Case {
        size_t button;
        bool hovered;
        Rgb fill, ink;
    };
    // Three kinds of button: 0 is ordinary, 1 is primary and 3 is cancel, the only one whose glyph
    // changes colour, to red, when hovered.
    for (const Case& c :
         {Case{0, false, {255, 255, 255}, {35, 38, 43}}, Case{0, true, {232, 234, 238}, {35, 38, 43}},
          Case{1, false, {0, 150, 155}, {255, 255, 255}}, Case{1, true, {0, 128, 133}, {255, 255, 255}},
          Case{3, false, {255, 255, 255}, {35, 38, 43}}, Case{3, true, {251, 233, 233}, {198, 40, 40}}}) {
        model.hovered_button = c.hovered ? std::optional(c.button) : std::nullopt;
        // Taken as a copy, because the scene is a temporary that is gone after this statement; a
        // reference into it would dangle.
        const SceneButton button = overlay_scene(model, env).toolbar->buttons[c.button];
        EXPECT_EQ(button.box.fill, c.fill) << c.button << " " << c.hovered;
        EXPECT_EQ(button.glyph.color, c.ink) << c.button << " " << c.hovered;
    }
}

TEST_F(Layout, DrawingShowsSnappedRectangleWithoutHintOrHandles) {
    model.cursor = {300, 300};
    update_hovered_window(model, env);
    // A press alone starts no rectangle yet. It could still be a click, which takes the hovered
    // window.
    overlay_mouse_down(model, env, {700, 700});
    OverlayScene scene = overlay_scene(model, env);
    EXPECT_EQ(scene.bright, model.hovered);  // not moved yet: still what a click would take
    EXPECT_TRUE(scene.hint_text);
    overlay_mouse_move(model, env, {995, 760});
    scene = overlay_scene(model, env);
    // The right edge 995 is pulled to 1000, the edge of the back window. The bottom 760 has no
    // window edge near it and stays.
    EXPECT_EQ(scene.bright, (ScreenRect{700, 700, 1000, 760}));
    EXPECT_EQ(scene.border[0], (ScreenRect{698, 698, 1002, 700}));
    EXPECT_TRUE(scene.handles.empty());
    EXPECT_FALSE(scene.hint_text);
    EXPECT_EQ(scene.size_text->text, "300 × 60");
}

TEST_F(Layout, SceneIsInClientCoordinates) {
    Settings settings;
    // With no windows in the list, hovering falls back to the monitor under the cursor.
    model =
        make_overlay_model({-1280, -200, 1920, 1080}, {}, {{-1280, -200, 0, 824}}, CaptureMode::Scrolling, settings);
    model.cursor = {-1000, 100};
    update_hovered_window(model, env);
    const OverlayScene scene = overlay_scene(model, env);
    // Scene coordinates count from the screen's top left corner at (-1280, -200): the monitor's
    // left edge gives 0, and its bottom edge gives 824 + 200 = 1024.
    EXPECT_EQ(scene.bright, (ScreenRect{0, 0, 1280, 1024}));
    EXPECT_EQ(scene.hint_box->rect.top, 24);
    EXPECT_EQ(scene.size_box->rect.left, 6);  // inside: the monitor touches the top of the screen
}

TEST_F(Layout, TextsFollowLanguage) {
    // Nested in the fixture's English scope. On leaving the test this one puts back English,
    // whatever was written to UI_LANG in between, and the fixture then restores the value from
    // before the test.
    UiLangScope german{0};
    EXPECT_EQ(overlay_hint_text(CaptureMode::Video),
              "Video: Bereich aufziehen oder Fenster anklicken  ·  Strg: Fensterteil  ·  Esc: Abbrechen");
    UI_LANG = 1;
    EXPECT_EQ(overlay_hint_text(CaptureMode::Scrolling),
              "Scrolling screenshot: click or drag the scrollable area  ·  Ctrl: whole window  ·  Esc: cancel");
}

// --- The dim pass -------------------------------------------------------------------------------------------------

TEST(DimPass, ScalesColourBytesAndKeepsTheFourth) {
    EXPECT_EQ(DIM_TABLE[255], 115);
    EXPECT_EQ(DIM_TABLE[0], 0);
    EXPECT_EQ(DIM_TABLE[128], 57);
    // Two pixels of four bytes. The fourth bytes, 7 and 255, must come through unchanged; a 255
    // treated as colour would turn into 115. The small values show the rounding down: 2 gives 0
    // and 3 gives 1.
    const std::vector<uint8_t> source{255, 128, 0, 7, 1, 2, 3, 255};
    std::vector<uint8_t> target(source.size());
    dim_bgra_pixels(source.data(), target.data(), source.size());
    EXPECT_EQ(target, (std::vector<uint8_t>{115, 57, 0, 7, 0, 0, 1, 255}));
    std::vector<uint8_t> bright(source.size()), dim(source.size());
    // Makes the untouched copy and the dimmed one in a single call, and must agree with
    // dim_bgra_pixels byte for byte.
    copy_and_dim_bgra_pixels(source.data(), bright.data(), dim.data(), source.size());
    EXPECT_EQ(bright, source);
    EXPECT_EQ(dim, target);
}

TEST(DimPass, LargeFrameSplitOverThreadsMatches) {
    // Over 4 MiB, an odd pixel count: the parts do not divide evenly.
    std::vector<uint8_t> source(4 * 1'100'001);
    // i * 7 alone would repeat every 256 bytes. The second term shifts the pattern at each
    // 4096-byte block, so a block written to its neighbour's place shows up.
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7 + i / 4096);
    std::vector<uint8_t> expected(source.size()), bright(source.size()), dim(source.size());
    dim_bgra_pixels(source.data(), expected.data(), source.size());
    copy_and_dim_bgra_pixels(source.data(), bright.data(), dim.data(), source.size());
    EXPECT_TRUE(bright == source);
    EXPECT_TRUE(dim == expected);
}

}  // namespace

// Whether every pixel that looks different between two scenes lies in what overlay_scene_damage invalidates.
bool damage_covers(const std::vector<ScreenRect>& damage, const ScreenRect& changed) {
    // Right and bottom edges are exclusive. The check goes pixel by pixel because several
    // rectangles may cover the changed one only together; an empty rectangle counts as covered.
    for (int32_t y = changed.top; y < changed.bottom; ++y)
        for (int32_t x = changed.left; x < changed.right; ++x) {
            bool covered = false;
            for (const ScreenRect& r : damage) covered |= rect_contains(r, x, y);
            if (!covered) return false;
        }
    return true;
}

// Overlapping rectangles are counted more than once, so the sum is never below the area really
// repainted, which suits the upper limits it is compared with. The first factor is widened so that
// the product is computed in 64 bits.
int64_t damaged_area(const std::vector<ScreenRect>& damage) {
    int64_t area = 0;
    for (const ScreenRect& r : damage) area += int64_t{r.right - r.left} * (r.bottom - r.top);
    return area;
}

TEST_F(Layout, DamageIsWhatChangedAndNothingElse) {
    select({400, 300, 800, 600});
    const OverlayScene selected = overlay_scene(model, env);
    EXPECT_TRUE(overlay_scene_damage(selected, selected).empty()) << "an unchanged scene repaints nothing";

    // Hovering a button changes only the toolbar: its old and new place, here the same.
    model.hovered_button = 1;
    const OverlayScene hovering = overlay_scene(model, env);
    const std::vector<ScreenRect> hover_damage = overlay_scene_damage(selected, hovering);
    // The old and the new place are listed separately even when they are equal, so the area below
    // counts the toolbar twice.
    ASSERT_EQ(hover_damage.size(), 2u);
    EXPECT_TRUE(damage_covers(hover_damage, hovering.toolbar->shadow.rect));
    // The limit is 36,000 pixels, while the selection alone has 400 * 300 = 120,000, so a repaint
    // that included it would fail.
    EXPECT_LT(damaged_area(hover_damage), 2 * 300 * 60) << "a hover repaints the toolbar, not the selection";

    // Moving the selection: where bright area, border, handles, size label and toolbar were and are now.
    select({1000, 500, 1300, 700});
    const OverlayScene moved = overlay_scene(model, env);
    const std::vector<ScreenRect> move_damage = overlay_scene_damage(hovering, moved);
    // Both scenes count: where things were, the old picture must be removed, and where they are
    // now, the new one must be drawn.
    for (const OverlayScene* scene : {&hovering, &moved}) {
        EXPECT_TRUE(damage_covers(move_damage, *scene->bright));
        for (const ScreenRect& band : scene->border) EXPECT_TRUE(damage_covers(move_damage, band));
        for (const SceneHandle& handle : scene->handles) EXPECT_TRUE(damage_covers(move_damage, handle.outer));
        EXPECT_TRUE(damage_covers(move_damage, scene->size_box->rect));
        EXPECT_TRUE(damage_covers(move_damage, scene->toolbar->shadow.rect));
        EXPECT_TRUE(damage_covers(move_damage, scene->toolbar->frame.rect));
    }
    // A quarter of the screen is 518,400 pixels. The two selections together have 120,000 +
    // 60,000, which leaves room for borders, labels and toolbars but not for a repaint of
    // everything.
    EXPECT_LT(damaged_area(move_damage), int64_t{1920} * 1080 / 4) << "a move repaints far less than the screen";
}
