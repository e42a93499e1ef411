/*
 * Checks the options bar from its rules up to its widgets. The first tests call plain functions:
 * which tool's options show, slider ranges and steps, the crop label, and which setting and item
 * field a control writes. EditFixture then edits a selected arrow and watches the undo stack, and
 * BarFrames draws the real bar and drives it with the pointer. The rule running through the later
 * tests is that a change takes one undo snapshot, a held drag counts as one change, and drawing
 * alone changes nothing.
 */
#include "app/ui/options_bar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../app_fixture.h"
#include "ui_fixture.h"

namespace {

// The default width of 6 matters: the undo tests look for it in the snapshot as the width before
// the edit.
Item item_of(Kind kind, Color color = {229, 57, 53, 255}, float width = 6) {
    return new_item(std::move(kind), color, width);
}

Item pen(bool marker) { return item_of(Pen{{{1, 1}, {20, 20}}, marker}); }
Item text() { return item_of(Text{{10, 10}, "Hi", 28, true}); }
Item callout() { return item_of(Callout{{10, 10}, {0, 0}, "Hi", 28}); }
Item rect() { return item_of(Rect{{0, 0, 50, 40}, false}); }
Item blur() { return item_of(Blur{{0, 0, 50, 40}, 10}); }
Item image() { return item_of(Image{{0, 0, 50, 40}, "a", {0, 0, 50, 40}}); }

// The selection is given as an index into the items and stored as that item's id, so the index
// must lie within the list.
App app_with(std::vector<Item> items, std::optional<size_t> selected, Tool tool) {
    App app;
    app.tool = tool;
    app.document = test_document(std::move(items));
    if (selected) app.selected = app.document->items[*selected].id;
    return app;
}

}  // namespace

TEST(OptionsTool, FollowsCropThenTheSelectedKindThenTheTool) {
    struct Case {
        const char* name;
        std::vector<Item> items;
        std::optional<size_t> selected;
        Tool tool;
        std::optional<Tool> expected;
    };
    // Crop comes first, then the kind of the selected item, then the tool. A pen stroke under the
    // highlighter still gives Pen, because the item decides; a pasted image has no options of its
    // own and gives none under Select.
    const Case cases[] = {
        {"select, nothing selected", {}, std::nullopt, Tool::Select, std::nullopt},
        {"pen tool", {}, std::nullopt, Tool::Pen, Tool::Pen},
        {"highlighter stroke", {pen(true)}, 0, Tool::Select, Tool::Highlight},
        {"pen stroke", {pen(false)}, 0, Tool::Highlight, Tool::Pen},
        {"text under select", {text()}, 0, Tool::Select, Tool::Text},
        {"callout", {callout()}, 0, Tool::Arrow, Tool::Callout},
        {"blur", {blur()}, 0, Tool::Arrow, Tool::Blur},
        {"pasted image", {image()}, 0, Tool::Select, std::nullopt},
        {"pasted image, crop", {image()}, 0, Tool::Crop, Tool::Crop},
        {"crop wins over a selection", {text()}, 0, Tool::Crop, Tool::Crop},
        {"box", {item_of(Rect{})}, 0, Tool::Pen, Tool::Rect},
        {"round box", {item_of(Ellipse{})}, 0, Tool::Pen, Tool::Ellipse},
        {"cover", {item_of(Cover{})}, 0, Tool::Pen, Tool::Cover},
        {"arrow", {item_of(Arrow{})}, 0, Tool::Pen, Tool::Arrow},
    };
    for (const Case& c : cases) {
        const App app = app_with(c.items, c.selected, c.tool);
        EXPECT_EQ(options_tool(app), c.expected) << c.name;
    }
    App stale = app_with({text()}, std::nullopt, Tool::Cover);
    // No item has this id, so the lookup finds nothing and the active tool decides.
    stale.selected = 999999;
    EXPECT_EQ(options_tool(stale), Tool::Cover);
    App no_document;
    no_document.tool = Tool::Select;
    no_document.selected = 1;
    EXPECT_EQ(options_tool(no_document), std::nullopt);
}

TEST(SliderRows, RangesPerDpi) {
    struct Case {
        uint32_t dpi;
        SliderRowSetup setup;
        // The expected numbers follow a pattern: slider_max is half of box_max, and slider_min
        // times slider_max is a square that grows with the dpi scale. For the font size at 144
        // dpi, 8.4 × 210 is 1764, or 42²; at 96 dpi 6 × 130.67 is 784, or 28², and 28 × 1.5 is 42.
        float box_max, slider_min, slider_max;
    } cases[] = {
        {96, HIGHLIGHT_WIDTH_ROW, 192, 6, 96},    {96, STROKE_WIDTH_ROW, 60, 1.2f, 30},
        {96, FONT_SIZE_ROW, 261.33f, 6, 130.67f}, {144, HIGHLIGHT_WIDTH_ROW, 288, 9, 144},
        {144, STROKE_WIDTH_ROW, 90, 1.8f, 45},    {144, FONT_SIZE_ROW, 420, 8.4f, 210},
        {72, STROKE_WIDTH_ROW, 60, 1.2f, 30},  // below 96 counts as 96
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " " << c.setup.tooltip_en);
        const SliderRange r = slider_range(c.setup.base * dpi_scale(c.dpi), c.setup.divisor, c.setup.minimum);
        // The lower end of the box is the row's minimum at every dpi; only the other three limits
        // depend on the scale.
        EXPECT_EQ(r.box_min, c.setup.minimum);
        EXPECT_NEAR(r.box_max, c.box_max, 0.01f);
        EXPECT_NEAR(r.slider_min, c.slider_min, 0.0001f);
        EXPECT_NEAR(r.slider_max, c.slider_max, 0.01f);
    }
}

TEST(SliderRows, ShownValueNeverWritesAndNaNShowsTheMinimum) {
    EXPECT_EQ(shown_value(std::nanf(""), 1, 60), 1);
    EXPECT_EQ(shown_value(100, 1, 60), 60);
    EXPECT_EQ(shown_value(0.2f, 1, 60), 1);
    EXPECT_EQ(shown_value(7, 1, 60), 7);
    // Steps count from the lower end, not from zero: (6.3 - 1.2) / 0.5 is 10.2, rounded to 10
    // steps, which gives 6.2.
    EXPECT_FLOAT_EQ(snap_to_step(6.3f, 1.2f, 30, 0.5), 6.2f);
    // Near the upper end the value stays on a step: 28.7 / 0.5 is 57.4, so 57 steps give 29.7 and
    // not the limit of 30.
    EXPECT_FLOAT_EQ(snap_to_step(29.9f, 1.2f, 30, 0.5), 29.7f);
    // A step of 0 turns snapping off.
    EXPECT_FLOAT_EQ(snap_to_step(6.3f, 1.2f, 30, 0), 6.3f);
}

TEST(BlurSteps, PerDpiRoundingHalvesAwayFromZero) {
    struct Case {
        uint32_t dpi;
        // The rounding comes after the scaling, so these rows are not multiples of the first: the
        // second step is 4 at 96 dpi but 7 at 192, where doubling the rounded value would give 8.
        std::array<float, 5> steps;
    } cases[] = {
        {96, {2, 4, 5, 7, 10}},
        {120, {3, 4, 6, 9, 13}},  // 2.5 → 3 and 12.5 → 13
        {144, {3, 5, 8, 11, 15}},
        {192, {4, 7, 10, 14, 20}},
    };
    for (const Case& c : cases) EXPECT_EQ(blur_steps(c.dpi), c.steps) << c.dpi;
}

TEST(BlurSteps, NearestStepTiesKeepTheLowerOne) {
    const std::array<float, 5> steps = blur_steps(96);
    struct Case {
        float strength;
        size_t step;
    } cases[] = {{6, 2}, {5, 2}, {8.5f, 3}, {8.6f, 4}, {0, 0}, {100, 4}, {std::nanf(""), 0}};
    // With the steps 2, 4, 5, 7, 10, a strength of 6 lies between 5 and 7 and keeps step 2, and
    // 8.5 between 7 and 10 keeps step 3. Values beyond the ends take the end step, and NaN gives
    // step 0.
    for (const Case& c : cases) EXPECT_EQ(nearest_blur_step(steps, c.strength), c.step) << c.strength;
}

TEST(CropLabel, FrameThenImageThenNothing) {
    App app;
    // Without a document or a frame the size is zero, not an empty label.
    EXPECT_EQ(crop_size_label(app), "0 × 0 px");
    app.document = test_document({}, 1920, 1080);
    EXPECT_EQ(crop_size_label(app), "1920 × 1080 px");
    // The label gives what the crop keeps: the corners rounded (10 and 111) and clamped into the image.
    app.crop_frame = FRect{10.4f, 20, 110.6f, 70.2f};
    EXPECT_EQ(crop_size_label(app), "101 × 50 px");
    // The same frame dragged from the opposite corner: the corners have to be put in order before
    // the size is taken.
    app.crop_frame = FRect{110.6f, 70.2f, 10.4f, 20};
    EXPECT_EQ(crop_size_label(app), "101 × 50 px");
    // The left edge is cut off at 0, so 427 remains of a width of 500; the height of 300 lies
    // inside the image and stays.
    app.crop_frame = FRect{-73, 100, 427, 400};
    EXPECT_EQ(crop_size_label(app), "427 × 300 px");
    app.document.reset();
    app.crop_frame = FRect{};
    EXPECT_EQ(crop_size_label(app), "0 × 0 px");
}

TEST(OptionChanges, WhichSettingEachControlWrites) {
    struct Case {
        OptionChange change;
        Settings expected;
    };
    // Builds the expected settings from the defaults plus one edit. The comparison covers whole
    // Settings, so a control that also wrote a second field would fail.
    const auto with = [](auto edit) {
        Settings s;
        edit(s);
        return s;
    };
    // The palette named in the change, not the swatch index, decides which colour setting is
    // written.
    const Case cases[] = {
        {{OptionControl::Swatch, PaletteKind::Pen, 5}, with([](Settings& s) { s.color = 5; })},
        {{OptionControl::Swatch, PaletteKind::Highlight, 3}, with([](Settings& s) { s.hl_color = 3; })},
        {{OptionControl::Swatch, PaletteKind::Cover, 2}, with([](Settings& s) { s.cover_color = 2; })},
        {{OptionControl::HighlightWidth, {}, 0, 40}, with([](Settings& s) { s.hl_width = 40; })},
        {{OptionControl::StrokeWidth, {}, 0, 9.5f}, with([](Settings& s) { s.width = 9.5f; })},
        {{OptionControl::FontSize, {}, 0, 44}, with([](Settings& s) { s.text_size = 44; })},
        {{OptionControl::Box, {}, 0, 0, false}, with([](Settings& s) { s.text_boxed = false; })},
        {{OptionControl::Rounded, {}, 0, 0, true}, with([](Settings& s) { s.rounded = true; })},
        {{OptionControl::BlurStrength, {}, 0, 7}, with([](Settings& s) { s.blur = 7; })},
    };
    for (const Case& c : cases) {
        Settings s;
        write_option_setting(s, c.change);
        EXPECT_TRUE(settings_eq(s, c.expected)) << static_cast<int>(c.change.control);
    }
}

TEST(OptionChanges, WhichItemFieldEachControlWritesPerKind) {
    // The order is fixed by the columns of the table below; a new kind needs a column in every
    // row.
    const std::vector<Item> kinds = {pen(false), item_of(Arrow{}), rect(), text(), callout(), blur(), image()};
    struct Case {
        OptionChange change;
        // Which of the kinds above change.
        std::array<bool, 7> changes;
    } cases[] = {
        {{OptionControl::Swatch, PaletteKind::Pen, 5}, {1, 1, 1, 1, 1, 1, 1}},
        {{OptionControl::StrokeWidth, {}, 0, 9}, {1, 1, 1, 1, 1, 1, 1}},
        {{OptionControl::FontSize, {}, 0, 40}, {0, 0, 0, 1, 1, 0, 0}},
        {{OptionControl::Box, {}, 0, 0, false}, {0, 0, 0, 1, 0, 0, 0}},
        {{OptionControl::Rounded, {}, 0, 0, true}, {0, 0, 1, 0, 0, 0, 0}},
        {{OptionControl::BlurStrength, {}, 0, 4}, {0, 0, 0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        for (size_t k = 0; k < kinds.size(); ++k) {
            Item item = kinds[k];
            apply_option_to_item(item, c.change);
            // Any difference from the untouched copy counts as a change, so each new value must
            // differ from the one the item starts with.
            EXPECT_EQ(!(item == kinds[k]), c.changes[k]) << static_cast<int>(c.change.control) << " kind " << k;
        }
    }
    Item t = text();
    // The colour comes from the highlight palette although the item is text: the change names the
    // palette, the item does not choose it.
    apply_option_to_item(t, {OptionControl::Swatch, PaletteKind::Highlight, 1});
    EXPECT_EQ(t.color, (Color{118, 255, 122, 255}));
    apply_option_to_item(t, {OptionControl::FontSize, {}, 0, 40});
    EXPECT_EQ(std::get<Text>(t.kind).size, 40);
}

namespace {

// Two items with the arrow selected; the text is there so that a test can move the selection. The
// accessors read the document afresh on each call, because an edit may replace the item.
struct EditFixture : testing::Test {
    UiHeadless ui;
    FakeSystem sys;
    AppContext ctx = fake_context(sys);
    App app = app_with({item_of(Arrow{{0, 0}, {50, 50}}), text()}, 0, Tool::Arrow);
    uint64_t arrow_id() const { return app.document->items[0].id; }
    const Item& arrow() const { return app.document->items[0]; }
    const OptionChange blue{OptionControl::Swatch, PaletteKind::Pen, 5};
};

}  // namespace

TEST_F(EditFixture, SwatchClickRecoloursOnceAndASecondClickChangesNothing) {
    // The last argument tells whether the change belongs to a held drag; a swatch click does not.
    edit_selected_item(app, ctx, blue, false);
    EXPECT_EQ(arrow().color, PEN_COLORS[5].color);
    EXPECT_EQ(arrow().id, arrow_id());
    EXPECT_EQ(app.undo_stack.size(), 1u);
    EXPECT_TRUE(app.document->dirty);
    EXPECT_EQ(app.document->last_edit, ctx.now());
    // Cleared by hand, so that the second click would show if it marked the document again.
    app.document->dirty = false;
    edit_selected_item(app, ctx, blue, false);
    EXPECT_EQ(app.undo_stack.size(), 1u);
    EXPECT_FALSE(app.document->dirty);
}

TEST_F(EditFixture, OneSnapshotPerHeldDragAndTheDragEndsItsMemory) {
    // The first change of the drag takes the snapshot and remembers the item; the next two find it
    // remembered and only change the width.
    for (float w : {7.f, 8.f, 9.f}) edit_selected_item(app, ctx, {OptionControl::StrokeWidth, {}, 0, w}, true);
    EXPECT_EQ(app.undo_stack.size(), 1u);
    // The snapshot holds the width from before the drag, not one of the values passed on the way.
    EXPECT_EQ(app.undo_stack.back().items[0].width, 6);
    EXPECT_EQ(arrow().width, 9);
    EXPECT_EQ(app.option_drag_item, arrow_id());

    // The button goes up: a second drag takes its own snapshot.
    settle_option_drag(app, false);
    EXPECT_FALSE(app.option_drag_item);
    edit_selected_item(app, ctx, {OptionControl::StrokeWidth, {}, 0, 12}, true);
    EXPECT_EQ(app.undo_stack.size(), 2u);

    // So does one after an undo, or after another item was selected.
    forget_option_drag(app);
    edit_selected_item(app, ctx, {OptionControl::StrokeWidth, {}, 0, 13}, true);
    EXPECT_EQ(app.undo_stack.size(), 3u);
    app.selected = app.document->items[1].id;
    // The button is still down, but the remembered item is no longer the selected one, and that
    // alone ends the drag.
    settle_option_drag(app, true);
    EXPECT_FALSE(app.option_drag_item);
}

TEST_F(EditFixture, NothingSelectedOrAStaleIdChangesNothing) {
    app.selected.reset();
    edit_selected_item(app, ctx, blue, false);
    // An id that matches no item must be treated like no selection.
    app.selected = 987654;
    edit_selected_item(app, ctx, blue, false);
    EXPECT_TRUE(app.undo_stack.empty());
    EXPECT_NE(arrow().color, PEN_COLORS[5].color);
}

TEST_F(EditFixture, NaNWidthIsNeverEqualSoAChangeApplies) {
    app.document->items[0].width = std::nanf("");
    edit_selected_item(app, ctx, blue, false);
    EXPECT_EQ(app.undo_stack.size(), 1u);  // a NaN item never equals its copy
}

namespace {

// The options bar alone in a row, as the tool row places it and settles its drag.
struct BarFrames : EditFixture {
    // The drag is settled before the bar is drawn, so the first frame with the button up forgets
    // the old drag before a widget can report a new change. The row starts at y 10 and is 30 high,
    // which is why the tests point at y 25, its middle.
    std::function<void()> body = [this] {
        settle_option_drag(app, ImGui::IsAnyMouseDown());
        Row row = begin_row(ImVec2(10, 10), 30, 6);
        options_bar_ui(row, app, ctx);
    };
    ImGuiID id(const char* name) { return ui.id_of({"options", name}); }
};

}  // namespace

TEST_F(BarFrames, SelectingAnItemOutsideTheRangeOrWithNaNChangesNothing) {
    app.wide_options = true;
    // One width above the range, one NaN and one below it. The slider can only show a clamped
    // value, and writing that back would alter an item that was merely selected.
    for (float width : {100.0f, std::nanf(""), 0.1f}) {
        app.document->items[0].width = width;
        // Several frames, since a widget could also report a change after its first one.
        for (int i = 0; i < 3; ++i) ui.frame(body);
        EXPECT_TRUE(app.undo_stack.empty()) << width;
        EXPECT_FALSE(app.document->dirty) << width;
        EXPECT_TRUE(settings_eq(app.settings, Settings{})) << width;
    }
}

TEST_F(BarFrames, DraggingTheSliderTakesOneUndoStep) {
    app.wide_options = true;
    const ImGuiID slider = id("##slider");
    const auto span = ui.find(body, slider, 25);
    ASSERT_TRUE(span);
    float x = span->first + 20;
    // The pointer rests on the slider for a frame before the press, so that the slider is already
    // hovered when the button goes down.
    ui.frame(body, ImVec2(x, 25));
    ui.frame(body, ImVec2(x, 25), true);
    // Six moves with the button held give several width changes but must leave a single undo step.
    for (int i = 0; i < 6; ++i) {
        x += 12;
        ui.frame(body, ImVec2(x, 25), true);
    }
    ui.frame(body, ImVec2(x, 25), false);
    ui.frame(body, ImVec2(x, 25), false);
    ASSERT_EQ(app.undo_stack.size(), 1u);
    EXPECT_EQ(app.undo_stack[0].items[0].width, 6);
    EXPECT_GT(arrow().width, 6);
    // The drag writes the setting along with the item, so the next arrow gets the same width.
    EXPECT_EQ(app.settings.width, arrow().width);
    // On the slider's steps, counted from its lower end.
    EXPECT_NEAR(std::fmod(arrow().width - 1.2f, 0.5f), 0, 1e-3);
    EXPECT_FALSE(app.option_drag_item);
}

TEST_F(BarFrames, NarrowFormHasNoSliderAndSelectShowsNothing) {
    app.wide_options = false;
    EXPECT_FALSE(ui.find(body, id("##slider"), 25));
    EXPECT_TRUE(ui.find(body, id("##box"), 25));
    app.selected.reset();
    app.tool = Tool::Select;
    // Starts at -1, so the check below fails if the frame never ran the body.
    int vertices = -1;
    ui.frame([&] {
        // Vertices are counted around the body within one frame, because the draw list starts anew
        // with the next.
        const int before = ImGui::GetWindowDrawList()->VtxBuffer.Size;
        body();
        vertices = ImGui::GetWindowDrawList()->VtxBuffer.Size - before;
    });
    EXPECT_EQ(vertices, 0);  // not even the separator
}

TEST_F(BarFrames, SwatchClickSetsSettingAndItem) {
    // Swatches follow the separator: 6 spacing + 9, then 22-point areas 1 point apart.
    const float first_swatch = 10 + 4 + 1 + 4 + 6;
    // The sixth swatch: the first begins at 25, five areas of 23 lead to 140, and 11 more is the
    // middle, at 151.
    ui.click(body, ImVec2(first_swatch + 5 * 23 + 11, 25));
    EXPECT_EQ(app.settings.color, 5u);
    EXPECT_EQ(arrow().color, PEN_COLORS[5].color);
    EXPECT_EQ(app.undo_stack.size(), 1u);
}

TEST_F(BarFrames, BoxToggleFlipsTheTextAndTheSetting) {
    app.selected = app.document->items[1].id;
    app.wide_options = false;
    // Found by hovering rather than by a fixed position, so the test holds when the controls
    // before it change width. It must run after the text is selected, or the toggle is not in the
    // bar.
    const auto at = ui.centre_of(body, id("boxed"), 25);
    ASSERT_TRUE(at);
    ui.click(body, *at);
    EXPECT_FALSE(std::get<Text>(app.document->items[1].kind).boxed);
    EXPECT_FALSE(app.settings.text_boxed);
}

TEST_F(BarFrames, BlurSliderWritesTheChosenStepsStrength) {
    app.document->items.push_back(blur());
    app.document->items.back().kind = Blur{{0, 0, 10, 10}, 6};  // ties between 5 and 7: step 2 shows
    app.selected = app.document->items.back().id;
    const ImGuiID slider = id("##blur");
    const auto span = ui.find(body, slider, 25);
    ASSERT_TRUE(span);
    // Click at three quarters of the slider: step 3.
    ui.click(body, ImVec2(span->first + (span->second - span->first) * 0.75f, 25));
    // The slider runs over step numbers 0 to 4, not over strengths: three quarters is step 3, and
    // of 2, 4, 5, 7, 10 that is 7.
    EXPECT_EQ(std::get<Blur>(app.document->items.back().kind).strength, 7);
    EXPECT_EQ(app.settings.blur, 7);
}

TEST_F(BarFrames, CropResetFramesTheWholeImage) {
    app.tool = Tool::Crop;
    app.crop_frame = FRect{10, 10, 20, 20};
    const auto at = ui.centre_of(body, id("crop-reset"), 25);
    ASSERT_TRUE(at);
    ui.click(body, *at);
    // The frame becomes the whole 400 × 300 test image; it is not removed.
    EXPECT_EQ(app.crop_frame, (FRect{0, 0, 400, 300}));
}
