/*
 * Checks that the hit tests take the document, selection and tool from the App, and find nothing
 * when no document is open.
 */
#include "app/hits.h"

#include <gtest/gtest.h>

#include "model_fixture.h"

namespace {

TEST(AppHits, NothingWithoutADocument) {
    App app;
    app.selected = 1;
    app.tool = Tool::Select;
    EXPECT_EQ(hit_test_items(app, {0, 0}, 100), std::nullopt);
    EXPECT_EQ(hit_item_handle(app, {0, 0}, 100), std::nullopt);
    EXPECT_EQ(hit_callout_tip(std::nullopt, app, {0, 0}, 100), std::nullopt);
    EXPECT_FALSE(is_callout(1, app));
}

TEST(AppHits, ReadTheOpenDocumentTheSelectionAndTheTool) {
    App app;
    const Item callout = test_item(Callout{{0, 0}, {100, 100}, "a", 20});
    const Item arrow = test_item(Arrow{{200, 0}, {300, 0}});
    put_document(app, solid_bitmap(400, 200, {0, 0, 0, 255}), std::nullopt, {callout, arrow});
    // The point is 1 pixel below the arrow's line at y = 0, just within the tolerance of 1.
    EXPECT_EQ(hit_test_items(app, {250, 1}, 1), arrow.id);
    EXPECT_TRUE(is_callout(hit_test_items(app, {5, 5}, 1), app));
    app.selected = arrow.id;
    EXPECT_EQ(hit_item_handle(app, {300, 1}, 2), (HandleHit{arrow.id, HANDLE_ARROW_B}));

    struct Case {
        Tool tool;
        bool finds;
    };
    // The callout is not selected, so the tool alone decides whether its tip can be grabbed.
    for (const Case c : {Case{Tool::Select, true}, Case{Tool::Callout, true}, Case{Tool::Arrow, false},
                         Case{Tool::Crop, false}, Case{Tool::Pen, false}}) {
        app.tool = c.tool;
        // Exactly on the tip.
        EXPECT_EQ(hit_callout_tip(std::nullopt, app, {100, 100}, 5).has_value(), c.finds) << int(c.tool);
    }
    app.tool = Tool::Arrow;
    // A hit already found is passed through unchanged, even on the callout's tip and with a tool
    // that would find nothing there.
    const HandleHit earlier{arrow.id, HANDLE_ARROW_A};
    EXPECT_EQ(hit_callout_tip(earlier, app, {100, 100}, 5), earlier);
}

}  // namespace
