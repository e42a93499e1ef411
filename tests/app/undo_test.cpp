/*
 * Exercises the undo and redo stacks of an App holding one document. push_undo stores the state
 * before a change and empties the redo stack; undo_redo swaps the current state with the top of
 * one stack and puts the old one on the other, with true for undo and false for redo. The tests
 * keep to the order the app needs, snapshot first and change second. Uploads recorded by the fake
 * system show when the image had to be sent again.
 */
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/documents.h"
#include "app/undo.h"
#include "app_fixture.h"
#include "model_fixture.h"

namespace {

class UndoTest : public ::testing::Test {
protected:
    FakeSystem sys;
    // Built from sys, so sys must stay declared before it: members are initialised in the order of
    // their declaration.
    AppContext ctx = fake_context(sys);
    App app;
    SharedBitmap image = solid_bitmap(100, 80, {10, 20, 30, 255});

    void SetUp() override { put_document(app, image, "20250314-093005-042"); }
    // Needs an open document. The test that resets app.document must not call this.
    Document& doc() { return *app.document; }
    // One change as every snapshot maker makes it: the snapshot first, then the change.
    void add_cover(float x) {
        push_undo(app);
        doc().items.push_back(test_item(Cover{{x, 0, x + 5, 5}}));
    }
};

TEST_F(UndoTest, SixtyOneChangesLeaveSixtyUndos) {
    for (int i = 0; i < 61; ++i) add_cover(float(i));
    // The stack holds at most 60 states, and the oldest goes when another is pushed.
    EXPECT_EQ(app.undo_stack.size(), 60u);
    int undone = 0;
    while (!app.undo_stack.empty()) {
        undo_redo(app, ctx, true);
        ++undone;
    }
    EXPECT_EQ(undone, 60);
    // The state before the first change was the one dropped: one cover is left.
    ASSERT_EQ(doc().items.size(), 1u);
    EXPECT_EQ(std::get<Cover>(doc().items[0].kind).rect.x0, 0.0f);
    EXPECT_EQ(app.redo_stack.size(), 60u);
    // The stack is empty now, so one more undo must leave the remaining cover alone.
    undo_redo(app, ctx, true);
    EXPECT_EQ(doc().items.size(), 1u);
}

TEST_F(UndoTest, UndoAndRedoSwapStatesAndMarkTheDocument) {
    add_cover(0);
    add_cover(10);
    const std::vector<Item> after_both = doc().items;
    // The second cover does not exist in the state undo returns to, so the selection must be
    // cleared and not left pointing at a missing id.
    app.selected = after_both[1].id;
    // The frame's time, which undo must copy to last_edit as an edit does.
    ctx.input.time_s = 42.5;
    undo_redo(app, ctx, true);
    EXPECT_EQ(doc().items.size(), 1u);
    EXPECT_EQ(app.selected, std::nullopt);
    EXPECT_TRUE(doc().dirty);
    EXPECT_EQ(doc().last_edit, 42.5);
    undo_redo(app, ctx, false);
    EXPECT_EQ(doc().items, after_both);  // ids too: redo brings back the very items
    EXPECT_EQ(app.undo_stack.size(), 2u);
    EXPECT_TRUE(app.redo_stack.empty());
}

TEST_F(UndoTest, ANewChangeAfterUndoDropsTheRedos) {
    add_cover(0);
    add_cover(10);
    undo_redo(app, ctx, true);
    undo_redo(app, ctx, true);
    EXPECT_EQ(app.redo_stack.size(), 2u);
    add_cover(20);
    EXPECT_TRUE(app.redo_stack.empty());
    // With the redo stack empty, the redo below must change nothing, so the items are compared
    // with this copy.
    const std::vector<Item> now = doc().items;
    undo_redo(app, ctx, false);
    EXPECT_EQ(doc().items, now);
}

TEST_F(UndoTest, AnEmptyStackOnlyEndsTextEditing) {
    app.editing = 5;
    app.selected = 5;
    undo_redo(app, ctx, true);
    EXPECT_EQ(app.editing, std::nullopt);
    EXPECT_EQ(app.selected, 5u);
    // Ending the typing marks the document as any end of text editing does; nothing else changes.
    EXPECT_TRUE(doc().dirty);
    // Cleared so that the second call can be told from the first: no text is being edited any
    // more, so it must not mark the document again.
    doc().dirty = false;
    undo_redo(app, ctx, false);
    EXPECT_FALSE(doc().dirty);
    EXPECT_TRUE(app.undo_stack.empty());
    EXPECT_TRUE(app.redo_stack.empty());
}

TEST_F(UndoTest, WithoutADocumentNothingHappens) {
    app.document.reset();
    push_undo(app);
    EXPECT_TRUE(app.undo_stack.empty());
    // Has no expectation of its own: the call must return without touching the document that is
    // gone.
    undo_redo(app, ctx, true);
}

TEST_F(UndoTest, ASnapshotDoesNotFollowLaterChanges) {
    doc().items.push_back(test_item(Pen{{{1, 1}, {2, 2}}, false}));
    push_undo(app);
    // Changes the item in both ways an edit can, by adding a point and by moving all of them. A
    // snapshot sharing its points with the document would show either.
    std::get<Pen>(doc().items[0].kind).points.push_back({3, 3});
    kind_translate(doc().items[0].kind, 10, 0);
    const auto& snapshot = std::get<Pen>(app.undo_stack.back().items[0].kind);
    EXPECT_EQ(snapshot.points, (std::vector<Point>{{1, 1}, {2, 2}}));
    EXPECT_EQ(app.undo_stack.back().image, image);  // shared, not copied
}

TEST_F(UndoTest, UndoOfACropBringsBackImageItemsAndMarginsWithOneReplacement) {
    doc().items.push_back(test_item(Arrow{{50, 40}, {90, 70}}));
    doc().canvas_margins = {5, 6, 7, 8};
    const std::vector<Item> before = doc().items;
    // A crop as the command makes it: snapshot, a new image, items moved into it, margins gone.
    push_undo(app);
    const SharedBitmap cropped = solid_bitmap(40, 30, {1, 2, 3, 255});
    replace_base_image(app, ctx, cropped);
    kind_translate(doc().items[0].kind, -50, -40);
    doc().canvas_margins = {};
    // Reset so that the flag seen after the undo was set by the undo itself, not by the crop.
    doc().image_changed = false;

    // Counted after the crop's own upload, so each swap of the image below must add exactly one.
    const size_t uploads = sys.uploaded_names.size();
    undo_redo(app, ctx, true);
    EXPECT_EQ(doc().image, image);
    EXPECT_EQ(doc().items, before);
    EXPECT_EQ(doc().canvas_margins, (CanvasMargins{5, 6, 7, 8}));
    EXPECT_TRUE(doc().image_changed);
    EXPECT_EQ(sys.uploaded_names.size(), uploads + 1);

    undo_redo(app, ctx, false);
    EXPECT_EQ(doc().image, cropped);
    // The arrow began at (50, 40) and the crop moved it by (-50, -40), so redo has it at the
    // origin.
    EXPECT_EQ(std::get<Arrow>(doc().items[0].kind).a, (Point{0, 0}));
    EXPECT_EQ(doc().canvas_margins, CanvasMargins{});
    EXPECT_EQ(sys.uploaded_names.size(), uploads + 2);
}

TEST_F(UndoTest, UndoOfAMoveKeepsTheImageAndItsTiles) {
    doc().items.push_back(test_item(Rect{{0, 0, 10, 10}, false}));
    push_undo(app);
    kind_translate(doc().items[0].kind, 5, 5);
    const size_t uploads = sys.uploaded_names.size();
    // The snapshot holds the same image as the document, so undo restores the items without an
    // upload and without marking the image as changed.
    undo_redo(app, ctx, true);
    EXPECT_EQ(std::get<Rect>(doc().items[0].kind).rect, (Box{0, 0, 10, 10}));
    EXPECT_EQ(doc().image, image);
    EXPECT_FALSE(doc().image_changed);
    EXPECT_EQ(sys.uploaded_names.size(), uploads);
}

}  // namespace
