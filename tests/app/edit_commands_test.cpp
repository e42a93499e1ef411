/*
 * Runs the copy, delete and end-of-typing commands on the fixture's App and checks what each
 * leaves behind. Results are read from three places: the document and undo stack in app, the
 * textures and clipboard images that sys records, and the event queue. Events stay queued until
 * taken, so the copy tests empty the queue first and then count what one copy added. The undo
 * checks count snapshots as well as items, because one Undo must take back one user action.
 */
#include <gtest/gtest.h>

#include "app/commands.h"
#include "app/documents.h"
#include "app/undo.h"
#include "docs_fixture.h"
#include "events/events.h"

namespace {

using EditCommands = DocsTest;

// Taking the events also empties the queue, so a call whose result is dropped serves to clear it.
std::vector<Event> drain() { return take_events(); }

TEST_F(EditCommands, CopyWithoutDocumentDoesNothing) {
    drain();
    app.status = "before";
    copy_to_clipboard(app, ctx);
    EXPECT_EQ(app.status, "before");
    EXPECT_TRUE(sys.copied.empty());
    EXPECT_TRUE(drain().empty());
}

TEST_F(EditCommands, CopyFlattensAndReportsThroughTheQueue) {
    drain();
    Item typing = text_item(" ");
    app.editing = typing.id;
    open(20, 10, {cover_item({0, 0, 5, 5}), typing});
    // The copy's first step is to end typing, so an item of the open document has to be in edit at
    // this moment.
    app.editing = typing.id;
    UiLangScope lang(1);
    copy_to_clipboard(app, ctx);
    EXPECT_FALSE(app.editing);  // typing ends first: the blank text is gone
    EXPECT_EQ(app.document->items.size(), 1u);
    // The command sets this text directly, while the outcome comes through the queue.
    EXPECT_EQ(app.status, "Copying …");
    ASSERT_EQ(sys.copied.size(), 1u);
    EXPECT_EQ(sys.copied[0].width, 20u);
    EXPECT_EQ(sys.copied[0].pixels[0], 255);  // the red cover is in the copied pixels
    EXPECT_EQ(sys.copied[0].pixels[1], 0);
    EXPECT_EQ(app.document->image->pixels[0], 0);  // and not in the document's
    std::vector<Event> events = drain();
    ASSERT_EQ(events.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<event::Status>(events[0]));
    EXPECT_EQ(std::get<event::Status>(events[0]).text, "Copied to the clipboard.");

    // A failing clipboard yields one Error event with its message and no Status event beside it.
    sys.copy_fails = true;
    copy_to_clipboard(app, ctx);
    events = drain();
    ASSERT_EQ(events.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<event::Error>(events[0]));
    EXPECT_EQ(std::get<event::Error>(events[0]).text, "clipboard busy");
}

TEST_F(EditCommands, CopyRunsTheClipboardOffTheFrame) {
    drain();
    std::vector<std::function<void()>> jobs;
    // Holding the job back instead of running it opens a gap between the command's return and the
    // clipboard call.
    ctx.host.start_detached = [&](std::function<void()> job) { jobs.push_back(std::move(job)); };
    open(4, 4);
    copy_to_clipboard(app, ctx);
    app.document.reset();  // the job owns its image: the document may go meanwhile
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(sys.copied.empty());
    jobs[0]();
    EXPECT_EQ(sys.copied.size(), 1u);
    EXPECT_EQ(drain().size(), 1u);
}

TEST_F(EditCommands, DeleteRemovesTheItemAndWhatPointsAtIt) {
    Item a = cover_item({0, 0, 1, 1}), b = text_item("b"), c = cover_item({2, 2, 3, 3});
    Document& doc = open(10, 10, {a, b, c});
    doc.previews[b.id].texture = ctx.upload_texture("preview", pattern_bitmap(2, 2));
    // Two textures are live, so a count of one after the deletion shows that the other one stayed.
    ASSERT_EQ(sys.live_textures.size(), 2u);
    app.selected = b.id;
    app.editing = b.id;
    ctx.input.time_s = 12.0;
    delete_item(app, ctx, b.id);
    ASSERT_EQ(doc.items.size(), 2u);
    EXPECT_EQ(doc.items[0].id, a.id);
    EXPECT_EQ(doc.items[1].id, c.id);
    EXPECT_FALSE(doc.previews.count(b.id));
    EXPECT_EQ(sys.live_textures.size(), 1u);  // the preview texture went at once
    EXPECT_FALSE(app.selected);
    EXPECT_FALSE(app.editing);
    EXPECT_TRUE(doc.dirty);
    EXPECT_EQ(doc.last_edit, 12.0);
    ASSERT_EQ(app.undo_stack.size(), 1u);
    // The snapshot is taken before the removal, so it still has all three items.
    EXPECT_EQ(app.undo_stack[0].items.size(), 3u);

    app.selected = a.id;
    delete_item(app, ctx, c.id);  // another item: the selection stays
    EXPECT_EQ(app.selected, a.id);
}

TEST_F(EditCommands, DeleteOfAStaleIdLeavesNoUndoStep) {
    Document& doc = open(10, 10, {cover_item({0, 0, 1, 1})});
    // The id is not in the document: a snapshot here would make an Undo that changes nothing.
    delete_item(app, ctx, 123456789);
    EXPECT_TRUE(app.undo_stack.empty());
    EXPECT_EQ(doc.items.size(), 1u);
    EXPECT_FALSE(doc.dirty);
}

TEST_F(EditCommands, DeletingTheGrowingPictureShrinksTheCanvasInTheSameStep) {
    // The left edge at -30.2 needs 31 whole pixels of margin, so the 100 pixel wide canvas grows
    // to 131; the other three sides lie within it.
    Item picture = image_item({-30.2f, 10, 19.8f, 40});
    Document& doc = open(100, 100, {picture});
    // Growing pushes no snapshot of its own: the single one counted below comes from the deletion.
    grow_canvas_to_images(app, ctx);
    ASSERT_EQ(doc.image->width, 131u);
    const SharedBitmap grown = doc.image;
    delete_item(app, ctx, picture.id);
    EXPECT_EQ(doc.image->width, 100u);
    EXPECT_EQ(doc.canvas_margins, CanvasMargins{});
    ASSERT_EQ(app.undo_stack.size(), 1u);  // one Undo brings back the picture and the larger canvas
    EXPECT_EQ(app.undo_stack[0].image, grown);
    EXPECT_EQ(app.undo_stack[0].canvas_margins, (CanvasMargins{31, 0, 0, 0}));
    EXPECT_EQ(app.undo_stack[0].items.size(), 1u);
}

TEST_F(EditCommands, EndTextEditDropsABlankTextAndItsPlacingStep) {
    struct Case {
        const char* name;
        Kind kind;
        bool removed;
    };
    const Case cases[] = {
        {"empty", Text{{1, 1}, "", 20, true}, true},
        {"three blanks and a line break", Text{{1, 1}, "   \n", 20, true}, true},
        {"Unicode white space", Text{{1, 1}, "\t\u00a0\u2003\u3000\r\n", 20, false}, true},
        {"a blank callout", Callout{{1, 1}, {50, 50}, " ", 20}, true},
        {"one visible character", Text{{1, 1}, " x ", 20, true}, false},
        {"a visible callout", Callout{{1, 1}, {50, 50}, ".", 20}, false},
        {"another kind", Cover{{1, 1, 4, 4}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App fresh;
        Item keep = cover_item({0, 0, 1, 1});
        open_document(fresh, ctx, std::nullopt, "T", shared_pattern(10, 10), {keep});
        push_undo(fresh);  // the snapshot taken when the text was placed
        Item typed = new_item(c.kind, Color{0, 0, 0, 255}, 2);
        fresh.document->items.push_back(typed);
        fresh.editing = typed.id;
        fresh.selected = typed.id;
        fresh.document->last_edit = 3.0;
        end_text_edit(fresh);
        EXPECT_FALSE(fresh.editing);
        EXPECT_EQ(fresh.document->items.size(), c.removed ? 1u : 2u);
        // The placing snapshot holds only keep, which is also what remains once the blank text is
        // dropped; left on the stack it would be an Undo without effect.
        EXPECT_EQ(fresh.undo_stack.size(), c.removed ? 0u : 1u);
        EXPECT_EQ(fresh.selected.has_value(), !c.removed);
        EXPECT_TRUE(fresh.document->dirty);
        EXPECT_EQ(fresh.document->last_edit, 3.0);  // the autosave's pause has already run out
    }
}

TEST_F(EditCommands, EndTextEditKeepsANewerSnapshot) {
    Item blank = text_item("");
    Document& doc = open(10, 10);
    push_undo(app);  // placing
    doc.items.push_back(blank);
    // This snapshot contains the blank text, so it differs from the document after the removal and
    // must stay, as must the placing one below it.
    push_undo(app);  // the blank text was moved afterwards
    kind_translate(doc.items[0].kind, 3, 3);
    app.editing = blank.id;
    end_text_edit(app);
    EXPECT_TRUE(doc.items.empty());
    EXPECT_EQ(app.undo_stack.size(), 2u);  // one Undo shows the blank item again
}

TEST_F(EditCommands, EndTextEditWithoutTypingChangesNothing) {
    // The item is blank, yet nothing is being typed: a blank text is dropped when its typing ends,
    // not wherever it is found.
    Document& doc = open(10, 10, {text_item("")});
    end_text_edit(app);
    EXPECT_EQ(doc.items.size(), 1u);
    EXPECT_FALSE(doc.dirty);
}

}  // namespace
