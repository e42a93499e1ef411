/*
 * Checks the hit functions that read the document, the selection and the tool from App. One test
 * compares them with the model's exact test over a dense grid of points; the others use single
 * points whose answer follows from the geometry.
 */
#include "app/hits.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "annotation/hit_test.h"
#include "model_fixture.h"
#include "render/text.h"

namespace {

TEST(AppHits, NothingWithoutADocument) {
    App app;
    // Selection and tool are set so that the missing document is what stops a hit.
    app.selected = 1;
    app.tool = Tool::Select;
    EXPECT_EQ(hit_test_items(app, {0, 0}, 100), std::nullopt);
    EXPECT_EQ(hit_item_handle(app, {0, 0}, 100), std::nullopt);
    EXPECT_EQ(hit_callout_tip(std::nullopt, app, {0, 0}, 100), std::nullopt);
    EXPECT_FALSE(is_callout(1, app));
}

TEST(AppHits, AnswerAsTheWholeListTestOfTheModelAtEveryPointAroundEveryKind) {
    // Points all around items of every kind, well past their bounds: the canvas's quick test by bounds must never
    // skip an item that the exact test finds.
    App app;
    Pen pen;
    pen.points = {{20, 20}, {60, 35}, {90, 20}};
    std::vector<Item> items{
        test_item(std::move(pen)),
        test_item(Arrow{{120, 20}, {190, 60}}),
        test_item(Rect{{20, 90, 80, 130}, true}),
        test_item(Ellipse{{100, 90, 170, 140}}),
        test_item(Cover{{20, 160, 60, 190}}),
        test_item(Blur{{90, 160, 140, 200}, 5}),
        test_item(Text{{20, 220}, "Hi", 20, true}),
        test_item(Callout{{100, 220}, {190, 290}, "a", 20}),
        test_item(Image{{20, 260, 60, 290}, "abc", {0, 0, 40, 30}}),
    };
    // Thick strokes reach 4.5 pixels past the geometry on each side, so bounds that left out the
    // width would miss points here.
    for (Item& item : items) item.width = 9;
    // The document gets a copy of the list with the same ids, so both answers can be compared by
    // id.
    put_document(app, solid_bitmap(200, 300, {0, 0, 0, 255}), std::nullopt, items);
    size_t hits = 0;
    for (const float tolerance : {1.0f, 6.0f})
        for (float y = -20; y <= 320; y += 1.5f)
            for (float x = -20; x <= 220; x += 1.5f) {
                const auto expected = hit_test_items(std::span<const Item>(items), {x, y}, tolerance, measure_text);
                ASSERT_EQ(hit_test_items(app, {x, y}, tolerance), expected) << x << ", " << y << " at " << tolerance;
                hits += expected.has_value();
            }
    // Guards against two functions that agree only in finding nothing.
    EXPECT_GT(hits, 1000u);
}

TEST(AppHits, ReadTheOpenDocumentTheSelectionAndTheTool) {
    App app;
    const Item callout = test_item(Callout{{0, 0}, {100, 100}, "a", 20});
    const Item arrow = test_item(Arrow{{200, 0}, {300, 0}});
    put_document(app, solid_bitmap(400, 200, {0, 0, 0, 255}), std::nullopt, {callout, arrow});
    EXPECT_EQ(hit_test_items(app, {250, 1}, 1), arrow.id);
    EXPECT_TRUE(is_callout(hit_test_items(app, {5, 5}, 1), app));
    app.selected = arrow.id;
    // The point is one pixel from the arrow's end at (300, 0), within the tolerance of 2.
    EXPECT_EQ(hit_item_handle(app, {300, 1}, 2), (HandleHit{arrow.id, HANDLE_ARROW_B}));

    struct Case {
        Tool tool;
        bool finds;
    };
    // The arrow is still selected, so a tip is found without its callout being the selection.
    for (const Case c : {Case{Tool::Select, true}, Case{Tool::Callout, true}, Case{Tool::Arrow, false},
                         Case{Tool::Crop, false}, Case{Tool::Pen, false}}) {
        app.tool = c.tool;
        // Exactly on the tip.
        EXPECT_EQ(hit_callout_tip(std::nullopt, app, {100, 100}, 5).has_value(), c.finds) << int(c.tool);
    }
    app.tool = Tool::Arrow;
    const HandleHit earlier{arrow.id, HANDLE_ARROW_A};
    // A hit already found is handed back unchanged, although this tool finds no tip at the point.
    EXPECT_EQ(hit_callout_tip(earlier, app, {100, 100}, 5), earlier);
}

}  // namespace
