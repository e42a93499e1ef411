/*
 * Runs the crop, canvas growth and bake commands on documents made of patterned bitmaps, whose
 * pixel colours encode their coordinates, so a moved block shows its origin. The commands put a
 * new shared bitmap in doc.image and leave the old one alone; a pointer kept from before therefore
 * serves as the pixel reference, and comparing it with doc.image shows whether a command did
 * nothing. The canvas margins link the commands: growing records the added border there and may
 * take it back later, while cropping and baking set it to zero and so turn the border into
 * content.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/commands.h"
#include "app/document_rules.h"
#include "app/documents.h"
#include "docs_fixture.h"
#include "images/png.h"

namespace {

using CropBake = DocsTest;

// The caller must pass coordinates inside the image, as there is no bounds check. Widening y to 64
// bits first keeps the index of a large bitmap from wrapping.
const uint8_t* pixel(const RgbaBitmap& image, uint32_t x, uint32_t y) {
    return &image.pixels[(uint64_t{y} * image.width + x) * 4];
}

std::vector<uint8_t> rgba(const RgbaBitmap& image, uint32_t x, uint32_t y) {
    const uint8_t* p = pixel(image, x, y);
    return {p[0], p[1], p[2], p[3]};
}

const std::vector<uint8_t> WHITE{255, 255, 255, 255};

// Each corner is rounded, ordered and clamped to the 200 × 100 image, and the result keeps at
// least one pixel per axis. A frame from x 250 to 300 lies right of the image, so its start is
// held at 199 and its end at 200.
TEST(CropBounds, RoundsAndClampsToAtLeastOnePixel) {
    struct Case {
        const char* name;
        FRect frame;
        CropBounds expected;
    };
    const Case cases[] = {
        {"halves away from zero", {10.4f, 20.5f, 100.5f, 50.2f}, {10, 21, 101, 50}},
        {"corners in any order", {100.5f, 50.2f, 10.4f, 20.5f}, {10, 21, 101, 50}},
        {"slightly outside is the whole image", {-0.4f, -0.3f, 200.4f, 100.2f}, {0, 0, 200, 100}},
        {"far outside is the whole image", {-500, -500, 900, 900}, {0, 0, 200, 100}},
        {"left of the image: one column at 0", {-50, 10, -10, 20}, {0, 10, 1, 20}},
        {"right of the image: the last column", {250, 150, 300, 200}, {199, 99, 200, 100}},
        {"a frame of no width", {30, 30, 30, 30}, {30, 30, 31, 31}},
        {"not a number counts as 0", {NAN, NAN, NAN, NAN}, {0, 0, 1, 1}},
        {"infinities are the edges", {-INFINITY, -INFINITY, INFINITY, INFINITY}, {0, 0, 200, 100}},
    };
    for (const Case& c : cases) EXPECT_EQ(crop_bounds(200, 100, c.frame), c.expected) << c.name;
}

TEST_F(CropBake, CropCutsTheImageAndMovesEveryItem) {
    Document& doc = open(200, 100, {cover_item({20, 30, 40, 40}), cover_item({0, 0, 5, 5})});
    // Holding the pointer keeps the old bitmap alive for the pixel comparisons after the crop has
    // replaced it.
    const SharedBitmap before = doc.image;
    // Margins other than zero make it visible below that the crop clears them and that the undo
    // step still has the old ones.
    doc.canvas_margins = {3, 3, 3, 3};
    app.crop_frame = FRect{10.4f, 20.5f, 100.5f, 50.2f};
    UiLangScope lang(1);
    crop_to_selection(app, ctx);
    // The frame rounds to (10, 21) – (101, 50), and the right and bottom edges are exclusive: 101
    // − 10 = 91 wide and 50 − 21 = 29 high.
    EXPECT_EQ(image().width, 91u);
    EXPECT_EQ(image().height, 29u);
    EXPECT_EQ(rgba(image(), 0, 0), rgba(*before, 10, 21));
    EXPECT_EQ(rgba(image(), 90, 28), rgba(*before, 100, 49));
    EXPECT_EQ(app.status, "Cropped to 91 \u00d7 29 px");
    // The crop origin (10, 21) is subtracted from each corner: (20, 30) becomes (10, 9) and (40,
    // 40) becomes (30, 19).
    EXPECT_EQ(std::get<Cover>(doc.items[0].kind).rect, (Box{10, 9, 30, 19}));
    // An item that lay outside keeps its now negative place: nothing removes it.
    EXPECT_EQ(std::get<Cover>(doc.items[1].kind).rect, (Box{-10, -21, -5, -16}));
    EXPECT_EQ(doc.canvas_margins, CanvasMargins{});
    EXPECT_TRUE(app.fit_request);
    EXPECT_TRUE(doc.image_changed && doc.dirty);
    ASSERT_EQ(app.undo_stack.size(), 1u);
    // Compares pointers: the undo step shares the old bitmap instead of holding a copy of its
    // pixels.
    EXPECT_EQ(app.undo_stack[0].image, before);
    EXPECT_EQ(app.undo_stack[0].canvas_margins, (CanvasMargins{3, 3, 3, 3}));

    UiLangScope german(0);
    app.crop_frame = FRect{0, 0, 45, 29};
    crop_to_selection(app, ctx);
    EXPECT_EQ(app.status, "Zugeschnitten auf 45 \u00d7 29 px");
}

TEST_F(CropBake, CropOfTheWholeImageOrWithoutFrameDoesNothing) {
    Document& doc = open(200, 100);
    const SharedBitmap before = doc.image;
    crop_to_selection(app, ctx);  // no frame
    // Rounds to 0 – 200 and 0 – 100, which is the whole image, so this call must not leave an undo
    // step either.
    app.crop_frame = FRect{-0.4f, -0.3f, 200.4f, 100.2f};
    crop_to_selection(app, ctx);
    EXPECT_EQ(doc.image, before);
    EXPECT_TRUE(app.undo_stack.empty());
    EXPECT_TRUE(app.status.empty());
    EXPECT_FALSE(doc.dirty);
}

TEST_F(CropBake, CanvasGrowsForAPictureAndShrinksBack) {
    Document& doc = open(100, 100, {image_item({-30.2f, 10, 19.8f, 40}), cover_item({50, 50, 60, 60})});
    const SharedBitmap before = doc.image;
    UiLangScope lang(1);
    grow_canvas_to_images(app, ctx);
    // The picture sticks out 30.2 pixels on the left. Margins round up to whole pixels, so 31
    // columns are added to the 100.
    EXPECT_EQ(image().width, 131u);
    EXPECT_EQ(image().height, 100u);
    EXPECT_EQ(app.status, "Canvas resized: 131 \u00d7 100 px");
    EXPECT_EQ(doc.canvas_margins, (CanvasMargins{31, 0, 0, 0}));
    EXPECT_EQ(rgba(image(), 0, 0), WHITE);
    EXPECT_EQ(rgba(image(), 30, 99), WHITE);
    // Old column 0 now sits at column 31, right after the white strip in columns 0 to 30.
    EXPECT_EQ(rgba(image(), 31, 0), rgba(*before, 0, 0));
    EXPECT_EQ(rgba(image(), 130, 99), rgba(*before, 99, 99));
    // Every item moves with the content, not only the pictures.
    EXPECT_NEAR(std::get<Image>(doc.items[0].kind).rect.x0, 0.8f, 1e-4);
    EXPECT_EQ(std::get<Cover>(doc.items[1].kind).rect, (Box{81, 50, 91, 60}));
    EXPECT_TRUE(app.undo_stack.empty());  // the caller took the snapshot before its move

    kind_translate(doc.items[0].kind, 40, 0);  // back inside the content
    grow_canvas_to_images(app, ctx);
    // After the move the picture spans x 40.8 to 90.8, while the content starts at 31. Nothing
    // needs the left margin any more, so all 31 columns go and the items move back by 31.
    EXPECT_EQ(image().width, 100u);
    EXPECT_EQ(app.status, "Canvas resized: 100 \u00d7 100 px");
    EXPECT_EQ(doc.canvas_margins, CanvasMargins{});
    EXPECT_EQ(std::get<Cover>(doc.items[1].kind).rect, (Box{50, 50, 60, 60}));
    // Compares the pixels and not the pointers, since the shrunken image is a newly cut bitmap
    // with equal content.
    EXPECT_EQ(image().pixels, before->pixels);
}

// An overhang of up to a hundredth of a pixel is ignored, and anything beyond it is rounded up per
// side. For a right edge at 120.5 on a 100 wide image that makes 20.5, so a margin of 21. A side
// that is not a number adds nothing, while the other sides of the same item still count.
TEST_F(CropBake, GrowthOnEverySideAndTheHundredthOfAPixel) {
    struct Case {
        const char* name;
        Box rect;
        CanvasMargins margins;
    };
    const Case cases[] = {
        {"inside", {10, 10, 90, 90}, {}},
        {"0.01 past the edge is noise", {-0.01f, -0.01f, 100.005f, 100.005f}, {}},
        {"0.02 past takes a pixel", {-0.02f, 10, 50, 50}, {1, 0, 0, 0}},
        {"right and bottom", {50, 50, 120.5f, 103}, {0, 0, 21, 3}},
        {"all four", {-5, -6, 107, 108}, {5, 6, 7, 8}},
        {"not a number is ignored", {NAN, 10, 105, NAN}, {0, 0, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<CanvasGrowth> g = canvas_growth(100, 100, {}, {image_item(c.rect)});
        // An empty result means that the margins stay as they are, so a case with zero margins
        // expects no value at all.
        if (c.margins == CanvasMargins{}) {
            EXPECT_FALSE(g);
            continue;
        }
        ASSERT_TRUE(g);
        EXPECT_EQ(g->margins, c.margins);
        EXPECT_EQ(g->width, 100u + c.margins.left + c.margins.right);
        EXPECT_EQ(g->height, 100u + c.margins.top + c.margins.bottom);
        EXPECT_FALSE(g->too_large);
    }
    // Other kinds never grow the canvas.
    EXPECT_FALSE(canvas_growth(100, 100, {}, {cover_item({-50, -50, 500, 500})}));
}

TEST_F(CropBake, GrowthKeepsTheContentInPlaceOnScreen) {
    Document& doc = open(100, 100, {image_item({-30.2f, 10, 19.8f, 40})});
    app.canvas_rect = {0, 0, 60, 60};
    app.zoom = 2.0f;
    app.pan = {50, 7};
    grow_canvas_to_images(app, ctx);
    EXPECT_EQ(doc.canvas_margins.left, 31u);
    // pan + 2 × 31, then within 0 … 2 × 131 − 60.
    EXPECT_EQ(app.pan, (std::array<float, 2>{112, 7}));
    // The picture goes from x 0.8 to 1000.8, past the right edge. Losing the 31 left columns at
    // zoom 2 takes 62 off the pan, 112 − 62 = 50, while the columns added on the right do not
    // shift what is on screen.
    kind_translate(doc.items[0].kind, 1000, 0);  // far right: the left margin goes, a right one comes
    grow_canvas_to_images(app, ctx);
    EXPECT_EQ(app.pan[0], 50.0f);
}

TEST_F(CropBake, GrowthStopsAtTheCanvasLimit) {
    struct Case {
        const char* name;
        Box rect;
    };
    const Case cases[] = {
        {"a side beyond 32768", {0, 0, 40000, 10}},
        {"far outside the float range of pixels", {-1e30f, 0, 10, 10}},
        {"an infinity", {0, 0, INFINITY, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new App per case, so the status and the margins of one case cannot satisfy the checks
        // of the next.
        App fresh;
        open_document(fresh, ctx, std::nullopt, "T", shared_pattern(100, 100), {image_item(c.rect)});
        const SharedBitmap before = fresh.document->image;
        UiLangScope lang(1);
        grow_canvas_to_images(fresh, ctx);
        // A refused growth is all or nothing: same bitmap, no margins and not dirty, with the
        // status line as the only trace.
        EXPECT_EQ(fresh.document->image, before);
        EXPECT_EQ(fresh.document->canvas_margins, CanvasMargins{});
        EXPECT_EQ(fresh.status, "The canvas cannot grow any further.");
        EXPECT_FALSE(fresh.document->dirty);
    }
}

TEST(CanvasGrowth, LimitsCountOnlyWhatGrows) {
    // A long scrolling capture is taller than 32768 already: it may still widen while the pixel budget lasts.
    std::optional<CanvasGrowth> g = canvas_growth(1000, 40000, {}, {image_item({500, 0, 1100, 10})});
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->too_large);
    // Only the width grows, from 1000 to 1100. The height of 40000 stays as it was and is not held
    // against the side limit.
    EXPECT_EQ(g->width, 1100u);
    // The budget of what the decoders read back holds for the area.
    const uint32_t tall = static_cast<uint32_t>(MAX_DECODED_PIXELS / 4000);
    g = canvas_growth(3900, tall, {}, {image_item({0, 0, 4001, 10})});
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->too_large);
    // Shrinking is always allowed.
    g = canvas_growth(40000, 40000, {100, 0, 0, 0}, {});
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->too_large);
    // The 100 columns of left margin are dropped because no item needs them. The result is still
    // wider than 32768, which must not block a step that makes the image smaller.
    EXPECT_EQ(g->width, 39900u);
    // Margins at the top of the 32-bit range neither wrap nor overflow.
    g = canvas_growth(100, 100, {}, {image_item({-1e30f, -1e30f, 1e30f, 1e30f})});
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->too_large);
    // The margin saturates at the largest 32-bit value, and the flag tells the caller not to use
    // these sizes.
    EXPECT_EQ(g->margins.left, UINT32_MAX);
}

TEST_F(CropBake, BakeOneItemWithOneUndoStep) {
    Item a = cover_item({10, 10, 20, 20});
    Item b = cover_item({30, 30, 40, 40});
    // The ids are noted here because the document gets copies of a and b, and the checks have to
    // find those copies again.
    const uint64_t a_id = a.id, b_id = b.id;
    Document& doc = open(50, 50, {a, b});
    const SharedBitmap before = doc.image;
    doc.canvas_margins = {1, 2, 3, 4};
    app.selected = a_id;
    UiLangScope lang(1);
    bake_items(app, ctx, a_id);
    ASSERT_EQ(doc.items.size(), 1u);
    EXPECT_EQ(doc.items[0].id, b_id);
    // The cover is opaque red, so a pixel inside its rectangle shows the plain item colour once it
    // is drawn into the image.
    EXPECT_EQ(rgba(image(), 15, 15), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(rgba(image(), 35, 35), rgba(*before, 35, 35));  // b is still an item
    EXPECT_EQ(app.status, "Element baked in – it is now a fixed part of the image.");
    // The selection named the baked item, which is no longer in the list.
    EXPECT_FALSE(app.selected);
    EXPECT_EQ(doc.canvas_margins, CanvasMargins{});
    ASSERT_EQ(app.undo_stack.size(), 1u);
    // The snapshot dates from before the bake, so one undo brings back both the item and the
    // unpainted image.
    EXPECT_EQ(app.undo_stack[0].items.size(), 2u);
    EXPECT_EQ(app.undo_stack[0].image, before);
}

TEST_F(CropBake, BakeAllItems) {
    Document& doc = open(50, 50, {cover_item({10, 10, 20, 20}), cover_item({30, 30, 40, 40})});
    UiLangScope lang(0);
    // No id means every item. Both go into the image under a single undo step.
    bake_items(app, ctx, std::nullopt);
    EXPECT_TRUE(doc.items.empty());
    EXPECT_EQ(rgba(image(), 35, 35), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(app.status, "Alle Anmerkungen eingebacken.");
    EXPECT_EQ(app.undo_stack.size(), 1u);
    EXPECT_TRUE(doc.image_changed);
}

TEST_F(CropBake, BakeOfNothingDoesNothing) {
    Document& doc = open(50, 50, {cover_item({10, 10, 20, 20})});
    const SharedBitmap before = doc.image;
    // An id that matches no item must leave the image, the undo stack and the status untouched,
    // just like baking a document without items below.
    bake_items(app, ctx, 999999);  // a stale id, e.g. after an undo
    App empty;
    open_document(empty, ctx, std::nullopt, "E", shared_pattern(5, 5), {});
    bake_items(empty, ctx, std::nullopt);
    EXPECT_EQ(doc.image, before);
    EXPECT_EQ(doc.items.size(), 1u);
    EXPECT_TRUE(app.undo_stack.empty() && empty.undo_stack.empty());
    EXPECT_TRUE(app.status.empty() && empty.status.empty());
}

TEST_F(CropBake, AfterBakingTheGrownCanvasIsContent) {
    Item cover = cover_item({0, 0, 2, 2});
    const uint64_t cover_id = cover.id;
    Document& doc = open(100, 100, {image_item({-30.2f, 10, 19.8f, 40}), cover});
    grow_canvas_to_images(app, ctx);
    ASSERT_EQ(image().width, 131u);
    bake_items(app, ctx, cover_id);
    // The same move that lets the canvas shrink back to 100 in
    // CanvasGrowsForAPictureAndShrinksBack. Here the bake has set the margins to zero, so the 31
    // white columns count as content and must stay.
    kind_translate(doc.items[0].kind, 40, 0);
    const SharedBitmap baked = doc.image;
    grow_canvas_to_images(app, ctx);
    EXPECT_EQ(doc.image, baked);
    EXPECT_EQ(image().width, 131u);
}

}  // namespace
