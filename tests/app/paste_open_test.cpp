/*
 * Checks how pictures get into the app by paste and by the open dialog. Placement is tested as
 * plain arithmetic, with view_centre_in_image supplying the point around which paste_rect puts the
 * picture. The other tests run the commands on the fixture's app, set the clipboard image or the
 * dialog's answer in sys beforehand, and then look at the document, the undo stack, the status
 * line and the files.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/commands.h"
#include "app/document_rules.h"
#include "docs_fixture.h"
#include "history/history.h"
#include "images/image_files.h"
#include "images/stored_images.h"

namespace {

using PasteOpen = DocsTest;

TEST(PastePlacement, ScaledDownCentredAndKeptInside) {
    struct Case {
        const char* name;
        float image_w, image_h, picture_w, picture_h;
        // The visible middle is the pan plus half the canvas size in image pixels: pan 1000, 500
        // with an 800 by 600 canvas gives 1400, 800. The canvas origin 10, 20 does not enter into
        // it. At 0.5 points per pixel the same canvas spans 1600 by 1200 pixels, so its middle is
        // 800, 600.
        FRect canvas;
        float points_per_pixel;
        std::array<float, 2> pan;
        Box expected;
    };
    const FRect none;
    // The expected boxes follow from a limit of 80 percent of the image per side, keeping the
    // proportions: 2000 by 400 on a 1000 wide image shrinks by 0.4 to 800 by 160. A box that would
    // stick out is shifted, not shrunk: around 3600, 2700 the 1000 pixel square would end at 4100,
    // 3200 and moves back to 4000, 3000.
    const Case cases[] = {
        {"wide picture before the canvas is laid out", 1000, 800, 2000, 400, none, 1, {0, 0}, {100, 320, 900, 480}},
        {"a small picture is never enlarged", 1000, 800, 100, 50, none, 1, {0, 0}, {450, 375, 550, 425}},
        {"image fits the view: its centre", 1000, 800, 100, 50, {0, 0, 1200, 900}, 1, {0, 0}, {450, 375, 550, 425}},
        {"view scrolled to the lower right, kept inside",
         4000,
         3000,
         1000,
         1000,
         {0, 0, 800, 600},
         1,
         {3200, 2400},
         {3000, 2000, 4000, 3000}},
        {"view scrolled to the middle",
         4000,
         3000,
         100,
         100,
         {10, 20, 810, 620},
         1,
         {1000, 500},
         {1350, 750, 1450, 850}},
        {"two physical pixels per point", 4000, 3000, 100, 100, {0, 0, 800, 600}, 0.5f, {0, 0}, {750, 550, 850, 650}},
        {"picture larger than the image both ways", 100, 100, 400, 200, none, 1, {0, 0}, {10, 30, 90, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::array<float, 2> centre =
            view_centre_in_image(c.canvas, c.points_per_pixel, c.pan, c.image_w, c.image_h);
        EXPECT_EQ(paste_rect(c.image_w, c.image_h, c.picture_w, c.picture_h, centre), c.expected);
    }
}

TEST_F(PasteOpen, PasteAddsASelectedPictureWithOneUndoStep) {
    // The item already there makes the undo step checkable: its snapshot must hold one item while
    // the document holds two.
    Document& doc = open(1000, 800, {cover_item({1, 1, 2, 2})});
    sys.clipboard_image = pattern_bitmap(2000, 400);
    // Starts in the middle of a crop, so the test shows that pasting drops the frame and switches
    // to Select.
    app.tool = Tool::Crop;
    app.crop_frame = FRect{0, 0, 1000, 800};
    ctx.input.time_s = 31.0;
    UiLangScope lang(1);
    paste_image_as_item(app, ctx);
    ASSERT_EQ(doc.items.size(), 2u);
    const Item& item = doc.items.back();
    const Image& picture = std::get<Image>(item.kind);
    EXPECT_EQ(picture.rect, (Box{100, 320, 900, 480}));
    // The crop is in the picture's own pixels and covers all of it, while rect above is in pixels
    // of the document's image.
    EXPECT_EQ(picture.crop, (Box{0, 0, 2000, 400}));
    EXPECT_TRUE(is_image_stored(picture.src));
    EXPECT_TRUE(std::filesystem::exists(*stored_image_path(picture.src)));
    EXPECT_EQ(item.color, Color{});
    EXPECT_EQ(item.width, 0.0f);
    EXPECT_EQ(app.tool, Tool::Select);
    EXPECT_FALSE(app.crop_frame);
    EXPECT_EQ(app.selected, item.id);
    EXPECT_TRUE(doc.dirty);
    EXPECT_EQ(doc.last_edit, 31.0);
    EXPECT_EQ(app.status, "Image pasted – corners resize, edge centres crop.");
    ASSERT_EQ(app.undo_stack.size(), 1u);
    EXPECT_EQ(app.undo_stack[0].items.size(), 1u);  // undo takes the picture away again
}

TEST_F(PasteOpen, PasteWithoutClipboardImageOnlySaysSo) {
    Document& doc = open(100, 100);
    struct Case {
        uint8_t lang;
        const char* text;
    };
    for (const Case& c :
         {Case{1, "There is no image on the clipboard."}, Case{0, "In der Zwischenablage ist kein Bild."}}) {
        UiLangScope lang(c.lang);
        paste_image_as_item(app, ctx);
        EXPECT_EQ(app.status, c.text);
    }
    // Holds after both attempts: a paste that finds no image leaves nothing to undo and nothing to
    // save.
    EXPECT_TRUE(doc.items.empty());
    EXPECT_TRUE(app.undo_stack.empty());
    EXPECT_FALSE(doc.dirty);
}

TEST_F(PasteOpen, PasteWithoutDocumentMakesANewScreenshot) {
    paste_image_as_item(app, ctx);  // nothing on the clipboard either: nothing at all
    EXPECT_FALSE(app.document);
    EXPECT_TRUE(app.status.empty());

    // An older entry is needed to see that the new id goes in front of it instead of at the end.
    app.history_ids = {"20000101-000000-000"};
    sys.clipboard_image = pattern_bitmap(64, 48);
    paste_image_as_item(app, ctx);
    ASSERT_TRUE(app.document);
    ASSERT_TRUE(app.document->history_id);
    const HistoryId id = *app.document->history_id;
    EXPECT_EQ(app.history_ids.front(), id);
    EXPECT_EQ(app.history_ids.size(), 2u);
    EXPECT_TRUE(app.thumbnails.count(id));
    EXPECT_EQ(app.document->title, format_history_date(id));
    EXPECT_TRUE(std::filesystem::exists(history_png_path(id)));
    EXPECT_TRUE(std::filesystem::exists(thumb_path(id)));
    // The pasted picture is the document's image itself, not an item on top of it, so there is no
    // undo step either.
    EXPECT_TRUE(app.document->items.empty());
    EXPECT_TRUE(app.undo_stack.empty());
    EXPECT_TRUE(app.status.empty());
}

TEST_F(PasteOpen, OpenDialogStartsInLastDirAndRemembersTheFolder) {
    const std::filesystem::path folder = docs_test_folder() / "pictures";
    std::filesystem::create_directories(folder);
    app.settings.last_dir = docs_test_folder();

    open_image_dialog(app, ctx);  // cancelled
    ASSERT_EQ(sys.dialog_starts.size(), 1u);
    EXPECT_EQ(sys.dialog_starts[0], docs_test_folder());
    EXPECT_EQ(app.settings.last_dir, docs_test_folder());
    EXPECT_FALSE(app.document);

    // A file that then fails to open has still moved last_dir to its folder.
    sys.open_answer = folder / "broken.png";
    // The stream is a temporary that closes at the end of this statement, so the two bytes are on
    // disk before the dialog's answer is opened.
    std::ofstream(*sys.open_answer, std::ios::binary) << "no";
    open_image_dialog(app, ctx);
    EXPECT_EQ(app.settings.last_dir, folder);
    EXPECT_TRUE(app.error_message);
    EXPECT_FALSE(app.document);

    sys.open_answer = folder / "good.png";
    ASSERT_TRUE(save_image_file(pattern_bitmap(3, 3), *sys.open_answer).ok());
    open_image_dialog(app, ctx);
    ASSERT_TRUE(app.document);
    EXPECT_EQ(app.document->source_path, sys.open_answer);
}

}  // namespace
