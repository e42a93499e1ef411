/*
 * Checks where a click puts a text or a callout, how an edit begins and ends, and how the editor
 * is laid over the item. Placement, layout and finish keys are plain functions checked with
 * numbers. TextToolTest sends clicks through DragSteps with no ImGui frame and follows the edit in
 * the App's items, `editing`, `selected` and undo stack.
 */
#include "app/canvas_text.h"

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "render/text.h"
#include "canvas_fixture.h"

namespace {

TEST(TextPlacement, ClickPoints) {
    // In a box the position lies 12.6 = 0.45 × 28 left of the click and 24.64 = 0.88 × 28 above
    // it. Without one it is 2.24 = 0.08 × 28 and 17.92 = 0.64 × 28.
    const Point boxed = text_pos_for_click({100, 100}, 28, true);
    EXPECT_FLOAT_EQ(boxed.x, 87.4f);
    EXPECT_FLOAT_EQ(boxed.y, 75.36f);
    const Point plain = text_pos_for_click({100, 100}, 28, false);
    EXPECT_FLOAT_EQ(plain.x, 97.76f);
    EXPECT_FLOAT_EQ(plain.y, 82.08f);
    const CalloutPlacement callout = callout_for_click({200, 150}, 20);
    EXPECT_FLOAT_EQ(callout.tip.x, 140.0f);
    EXPECT_FLOAT_EQ(callout.tip.y, 102.0f);
    // The empty box is centred on the click.
    const BoxSize box = text_box_size("", 20, true, measure_text);
    EXPECT_FLOAT_EQ(callout.pos.x + box.width / 2, 200.0f);
    EXPECT_FLOAT_EQ(callout.pos.y + box.height / 2, 150.0f);
}

struct TextToolTest : ::testing::Test {
    FakeSystem sys;
    AppContext ctx = fake_context(sys);
    std::unique_ptr<App> app = app_with_image(800, 600);
    // Built from *app and ctx, so it has to be declared after both.
    DragSteps steps{*app, ctx};
    std::vector<Item>& items() { return app->document->items; }
};

TEST_F(TextToolTest, AClickPlacesATextThatAnEmptyEndLeavesNoTraceOf) {
    app->tool = Tool::Text;
    app->settings.text_size = 28;
    app->settings.text_boxed = true;
    steps.click({100, 100});
    ASSERT_EQ(items().size(), 1u);
    // Refers into the items vector and must not be used after the second click, which removes the
    // item.
    const Item& text = items()[0];
    EXPECT_EQ(std::get<Text>(text.kind).pos, text_pos_for_click({100, 100}, 28, true));
    EXPECT_TRUE(std::get<Text>(text.kind).boxed);
    EXPECT_EQ(app->editing, text.id);
    EXPECT_EQ(app->selected, text.id);
    EXPECT_TRUE(app->focus_text_edit);
    EXPECT_EQ(app->undo_stack.size(), 1u);
    EXPECT_TRUE(app->document->dirty);
    // Clicked away with the select tool without typing.
    app->tool = Tool::Select;
    // Ending an edit with no text takes back the item, its undo step and the selection, as if the
    // first click had not happened.
    steps.click({500, 500});
    EXPECT_TRUE(items().empty());
    EXPECT_TRUE(app->undo_stack.empty());
    EXPECT_EQ(app->selected, std::nullopt);
    EXPECT_EQ(app->editing, std::nullopt);
}

TEST_F(TextToolTest, ClickingATextReopensItAndBesideItPlacesANewOne) {
    app->tool = Tool::Text;
    items().push_back(new_item(Text{{100, 100}, "hello", 20, false}, {}, 0));
    const uint64_t id = items()[0].id;
    steps.click({105, 110});
    EXPECT_EQ(items().size(), 1u);
    EXPECT_EQ(app->editing, id);
    // Ending the edit of "hello" keeps it, as it is not empty, so the new text makes two.
    steps.click({400, 400});
    EXPECT_EQ(items().size(), 2u);
    EXPECT_NE(app->editing, id);
}

TEST_F(TextToolTest, TheCalloutToolPlacesACalloutAndReopensOnlyCallouts) {
    app->tool = Tool::Callout;
    app->settings.text_size = 20;
    items().push_back(new_item(Text{{100, 100}, "hello", 20, false}, {}, 0));
    steps.click({105, 110});  // a Text is no callout: a new callout is placed over it
    ASSERT_EQ(items().size(), 2u);
    const Callout& callout = std::get<Callout>(items()[1].kind);
    // With size 20 the tip stands 60 left of the click and 48 above it, here at (45, 62).
    EXPECT_EQ(callout.tip, (Point{105 - 60, 110 - 48}));
    EXPECT_EQ(items()[1].width, 0.0f);
}

TEST(TextEditorLayout, SitsOnTheTextInsideTheBoxAtTheViewScale) {
    const ViewTransform view{0.5f, ImVec2(10, 20)};
    const Item text = new_item(Text{{100, 200}, "", 28, false}, {10, 20, 30, 128}, 0);
    const std::optional<TextEditorLayout> layout = text_editor_layout(text, view, 1.0f);
    ASSERT_TRUE(layout);
    EXPECT_FLOAT_EQ(layout->font_size, 14.0f);
    // The view halves image distances and adds its origin: 10 + 0.5 × 102.24 = 61.12, and 20 + 0.5
    // × 201.12 = 120.56 for y.
    EXPECT_FLOAT_EQ(layout->pos.x, 10 + 0.5f * (100 + 0.08f * 28));
    EXPECT_FLOAT_EQ(layout->pos.y, 20 + 0.5f * (200 + 0.04f * 28));
    EXPECT_FLOAT_EQ(layout->width, 40.0f);  // 14 + 7 points of room is under the least width
    EXPECT_EQ(layout->text_color, (Color{10, 20, 30, 128}));
    // The last argument scales the font on top of the view: 28 × 0.5 × 1.25 = 17.5.
    EXPECT_FLOAT_EQ(text_editor_layout(text, view, 1.25f)->font_size, 17.5f);
    // A callout types in its contrast colour.
    const Item light = new_item(Callout{{0, 0}, {0, 0}, "x", 20}, {255, 255, 200, 255}, 0);
    EXPECT_EQ(text_editor_layout(light, view, 1.0f)->text_color, (Color{33, 33, 33, 255}));
    // An arrow holds no text, so there is no layout for it.
    EXPECT_FALSE(text_editor_layout(new_item(Arrow{}, {}, 1), view, 1.0f));
}

TEST(TextEditKeys, EscapeOrCtrlEnterFinish) {
    // Escape counts anywhere in the list, here after another key. Enter needs Ctrl, and Ctrl
    // without a key finishes nothing.
    EXPECT_TRUE(text_edit_finish_key({0x41, 0x1B}, false));
    EXPECT_TRUE(text_edit_finish_key({0x0D}, true));
    EXPECT_FALSE(text_edit_finish_key({0x0D}, false));
    EXPECT_FALSE(text_edit_finish_key({}, true));
}

}  // namespace
