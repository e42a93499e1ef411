/*
 * Tests how documents are opened, closed, tiled, replaced, zoomed and marked dirty, and how
 * history entries and their thumbnails are listed. The App and its services are fakes, but image
 * files and history entries are really written, into the temporary folder of the fixture. Textures
 * are followed through sys: live_textures shows what has not been released and uploaded_names what
 * was sent, so a leak or a needless reload shows up as a wrong count. Most tests first put telling
 * values into the editor state and then check which of them the call under test cleared or kept.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "annotation/annotation_file.h"
#include "app/documents.h"
#include "docs_fixture.h"
#include "history/history.h"
#include "images/image_files.h"

namespace {

using Documents = DocsTest;

TEST_F(Documents, OpenDocumentResetsTheEditorState) {
    Document& first = open(40, 30, {cover_item({1, 1, 5, 5})}, "20250101-101010-000");
    const size_t first_textures = sys.live_textures.size();
    // A 40 × 30 image fits one tile, and the cover item adds no texture of its own.
    EXPECT_EQ(first_textures, 1u);
    // From here on the editor state gets values that differ from a fresh one, so each check after
    // the second open proves a reset and not a default.
    first.dirty = true;
    app.undo_stack.push_back({});
    app.redo_stack.push_back({});
    app.selected = first.items[0].id;
    app.drag.state = DragState::Drawing{cover_item({0, 0, 3, 3})};
    app.pan = {12, 34};
    app.fit_request = false;
    // Set before the second open, because the tool active at that moment decides whether the new
    // document starts with a crop frame.
    app.tool = Tool::Crop;

    Document& doc = open(200, 100, {}, std::nullopt, "second");
    EXPECT_EQ(doc.title, "second");
    EXPECT_FALSE(doc.history_id);
    EXPECT_FALSE(doc.source_path);
    EXPECT_TRUE(doc.items.empty());
    EXPECT_TRUE(doc.previews.empty());
    EXPECT_FALSE(doc.dirty);
    EXPECT_FALSE(doc.image_changed);
    EXPECT_EQ(doc.last_edit, 0.0);
    EXPECT_EQ(doc.canvas_margins, CanvasMargins{});
    EXPECT_EQ(app.crop_frame, (FRect{0, 0, 200, 100}));  // the Crop tool frames the whole new image
    EXPECT_TRUE(app.undo_stack.empty());
    EXPECT_TRUE(app.redo_stack.empty());
    EXPECT_FALSE(app.selected);
    EXPECT_TRUE(app.drag.is_idle());  // the item being drawn is dropped
    EXPECT_TRUE(app.fit_request);
    EXPECT_EQ(app.pan, (std::array<float, 2>{0, 0}));
    EXPECT_EQ(sys.live_textures.size(), 1u);  // the first document's tile is gone
    EXPECT_EQ(sys.uploaded_names.back(), "second-0-0");

    app.tool = Tool::Arrow;
    open(10, 10);
    // With another tool active, the frame left by the previous document is dropped and no new one
    // is made.
    EXPECT_FALSE(app.crop_frame);
}

TEST_F(Documents, OpeningAndClosingForgetTheSameEditingState) {
    // Both roads away from a document drop what its editing left; a held options-bar drag or a pending focus on a
    // text field must not reach the next one.
    const struct Road {
        const char* name;
        std::function<void()> leave;
    } roads[] = {
        {"open", [&] { open(20, 10, {}, std::nullopt, "next"); }},
        {"close", [&] { close_document(app); }},
    };
    for (const Road& road : roads) {
        // Opened anew for each road, since the previous road has replaced or closed the document
        // and cleared the state under test.
        Document& doc = open(40, 30, {cover_item({1, 1, 5, 5})});
        const uint64_t id = doc.items[0].id;
        app.selected = id;
        app.option_drag_item = id;
        app.focus_text_edit = true;
        // The drag refers to an item of the document being left, so keeping it would aim a later
        // move at an id the next document does not have.
        app.drag.state = DragState::Moving{id, {1, 1}, true};
        app.undo_stack.push_back({});
        app.redo_stack.push_back({});
        road.leave();
        EXPECT_FALSE(app.selected) << road.name;
        EXPECT_FALSE(app.editing) << road.name;
        EXPECT_FALSE(app.option_drag_item) << road.name;
        EXPECT_FALSE(app.focus_text_edit) << road.name;
        EXPECT_TRUE(app.drag.is_idle()) << road.name;
        EXPECT_TRUE(app.undo_stack.empty() && app.redo_stack.empty()) << road.name;
        EXPECT_FALSE(app.crop_frame) << road.name;
    }
}

TEST_F(Documents, OpenDocumentEndsTyping) {
    Item typed = text_item("typed");
    // Noted before the item is moved into the document.
    const uint64_t id = typed.id;
    open(50, 50, {std::move(typed)});
    app.editing = id;
    open(60, 60);
    EXPECT_FALSE(app.editing);
}

// The size of an image with the number of tiles it must give, and the rectangle and name of the
// last tile. Tiles run row by row, so the last one is at the bottom right, and a name ends in the
// x and y of the tile's top left corner.
struct TileCase {
    uint32_t width, height;
    size_t count;
    FRect last;
    std::string last_name;
};

// Each axis is cut every 4096 pixels and the last tile takes the rest. 9000 × 5000 gives columns
// at 0, 4096 and 8192 and rows at 0 and 4096, so 6 tiles. A height of 40000 needs 10 rows, the
// last from 9 × 4096 = 36864.
TEST_F(Documents, TilesCoverTheImageInBlocksOfAtMost4096) {
    const TileCase cases[] = {
        {5000, 3000, 2, {4096, 0, 5000, 3000}, "T-4096-0"},
        {9000, 5000, 6, {8192, 4096, 9000, 5000}, "T-8192-4096"},
        {10000, 9000, 9, {8192, 8192, 10000, 9000}, "T-8192-8192"},
        {3840, 40000, 10, {0, 36864, 3840, 40000}, "T-0-36864"},
        {1, 1, 1, {0, 0, 1, 1}, "T-0-0"},
    };
    for (const TileCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        sys.uploaded_names.clear();
        // The pixels stay zero because only the geometry is checked here; TilesCarryTheirOwnPixels
        // looks at the content.
        RgbaBitmap image{c.width, c.height, std::vector<uint8_t>(uint64_t{c.width} * c.height * 4)};
        const std::vector<ImageTile> tiles = upload_image_tiles(ctx, image, "T");
        ASSERT_EQ(tiles.size(), c.count);
        EXPECT_EQ(tiles.back().rect, c.last);
        EXPECT_EQ(sys.uploaded_names.back(), c.last_name);
        EXPECT_EQ(tiles.front().rect.min_x, 0);
        EXPECT_EQ(tiles.front().rect.min_y, 0);
        double area = 0;
        for (const ImageTile& tile : tiles) {
            EXPECT_TRUE(tile.texture);
            EXPECT_LE(tile.rect.width(), 4096);
            EXPECT_LE(tile.rect.height(), 4096);
            area += double(tile.rect.width()) * tile.rect.height();
        }
        // With the size limit and the corners checked, an area sum equal to the image's catches a
        // missing tile or one that overlaps its neighbour.
        EXPECT_EQ(area, double(c.width) * c.height);
    }
}

TEST_F(Documents, TilesCarryTheirOwnPixels) {
    // Each pixel holds its own index, so a tile cut from the wrong place cannot pass for the right one.
    const auto index_at = [](const uint8_t* p) {
        return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    };
    std::vector<std::vector<uint32_t>> corners;  // per upload: top left, top right, bottom left, bottom right
    // Stands in for the fake's upload to look at the pixels while they are passed in. It reads
    // rows of exactly w pixels, so a tile handed over with the row length of the full image would
    // give wrong corners.
    ctx.textures.upload = [&](const std::string&, uint32_t w, uint32_t h, const uint8_t* rgba, bool) {
        const auto at = [&](uint32_t x, uint32_t y) { return index_at(rgba + (uint64_t{y} * w + x) * 4); };
        corners.push_back({at(0, 0), at(w - 1, 0), at(0, h - 1), at(w - 1, h - 1)});
        // Taken after the push, so the first id is 1 and no texture gets a null id.
        return reinterpret_cast<ImTextureID>(corners.size());
    };
    // The ids above are made up here and unknown to sys, so releasing them must not reach its
    // bookkeeping.
    ctx.textures.release = [](ImTextureID) {};
    // The first size is split across its width and the second down its height, so a mistake in
    // either offset is caught.
    for (const std::pair<uint32_t, uint32_t>& size : {std::pair<uint32_t, uint32_t>{5000, 3000}, {10, 4200}}) {
        const uint32_t width = size.first, height = size.second;
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        RgbaBitmap image{width, height, std::vector<uint8_t>(uint64_t{width} * height * 4)};
        // Spreads the index over the four channels, lowest byte first, which index_at puts
        // together again. The largest index, 5000 × 3000 − 1, fits easily into 32 bits.
        for (uint32_t i = 0; i < width * height; ++i)
            for (int b = 0; b < 4; ++b) image.pixels[uint64_t{i} * 4 + b] = static_cast<uint8_t>(i >> (8 * b));
        corners.clear();
        const std::vector<ImageTile> tiles = upload_image_tiles(ctx, image, "T");
        ASSERT_EQ(corners.size(), tiles.size());
        for (size_t t = 0; t < tiles.size(); ++t) {
            const FRect& r = tiles[t].rect;
            // The index a pixel has in the full image. The second tile of 5000 × 3000 starts at x
            // = 4096, so its top left must read 4096 and its bottom right 2999 × 5000 + 4999 =
            // 14999999.
            const auto index = [&](float x, float y) { return uint32_t(y) * width + uint32_t(x); };
            EXPECT_EQ(corners[t], (std::vector<uint32_t>{index(r.min_x, r.min_y), index(r.max_x - 1, r.min_y),
                                                         index(r.min_x, r.max_y - 1), index(r.max_x - 1, r.max_y - 1)}))
                << "tile " << t;
        }
    }
}

TEST_F(Documents, ReplaceBaseImage) {
    // Without a document the bitmap is dropped: no document is created and nothing is uploaded.
    replace_base_image(app, ctx, shared_pattern(5, 5));
    EXPECT_FALSE(app.document);
    EXPECT_TRUE(sys.live_textures.empty());

    Document& doc = open(40, 30);
    // A preview with a live texture under an arbitrary key. The texture count below can only be 1
    // if this one is released together with the old tile.
    doc.previews[7].texture = ctx.upload_texture("p", pattern_bitmap(2, 2));
    app.tool = Tool::Crop;
    // Cleared so that the frame checked below can only come from the replacement.
    app.crop_frame.reset();
    ctx.input.time_s = 42.5;
    replace_base_image(app, ctx, shared_pattern(20, 10));
    EXPECT_EQ(doc.image->width, 20u);
    EXPECT_TRUE(doc.previews.empty());
    EXPECT_TRUE(doc.image_changed);
    EXPECT_TRUE(doc.dirty);
    EXPECT_EQ(doc.last_edit, 42.5);
    EXPECT_EQ(app.crop_frame, (FRect{0, 0, 20, 10}));
    EXPECT_EQ(sys.live_textures.size(), 1u);  // the new tile only

    app.tool = Tool::Arrow;
    app.crop_frame = FRect{1, 1, 2, 2};
    replace_base_image(app, ctx, shared_pattern(8, 8));
    EXPECT_EQ(app.crop_frame, (FRect{1, 1, 2, 2}));  // other tools keep the frame as it is
}

TEST_F(Documents, OpenImageFileTakesTheFileNameAsTitle) {
    const std::filesystem::path file = docs_test_folder() / "photo.png";
    ASSERT_TRUE(save_image_file(pattern_bitmap(7, 3), file).ok());
    // One entry is listed beforehand, to show that opening a file neither adds to the strip nor
    // empties it.
    app.history_ids = {"20250101-101010-000"};
    open_image_file(app, ctx, file);
    ASSERT_TRUE(app.document);
    EXPECT_EQ(app.document->title, "photo.png");
    EXPECT_FALSE(app.document->history_id);
    EXPECT_EQ(app.document->source_path, file);
    EXPECT_EQ(app.document->image->width, 7u);
    EXPECT_EQ(app.history_ids.size(), 1u);  // a file gets no place in the strip
    EXPECT_FALSE(app.error_message);
}

TEST_F(Documents, OpenImageFileFailureKeepsTheDocumentInBothLanguages) {
    const std::filesystem::path missing = docs_test_folder() / "missing.png";
    const std::filesystem::path broken = docs_test_folder() / "broken.jpg";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the file is opened as an image.
    std::ofstream(broken, std::ios::binary) << "not a picture";
    struct Case {
        // 0 selects German and 1 English, for the header and the cause alike.
        uint8_t lang;
        std::filesystem::path path;
        std::string header;
        std::string cause;  // the cause, in the same language as the header
    };
    const Case cases[] = {
        {1, missing, "The image could not be opened:", "The file or folder was not found."},
        {0, missing, "Das Bild konnte nicht geöffnet werden:", "Die Datei oder der Ordner wurde nicht gefunden."},
        {1, broken, "The image could not be opened:", "The file is not a readable JPEG image."},
        {0, broken, "Das Bild konnte nicht geöffnet werden:", "Die Datei ist kein lesbares JPEG-Bild."},
    };
    open(5, 5);
    // The address alone might stay the same if a new document were built in the same place, so the
    // loop checks the image width as well.
    const Document* before = &*app.document;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        UiLangScope lang(c.lang);
        // Cleared so that the message of the previous case cannot pass for this one.
        app.error_message.reset();
        open_image_file(app, ctx, c.path);
        ASSERT_TRUE(app.error_message);
        // The message consists of the header, the path on its own line, an empty line and then the
        // cause.
        const std::string prefix = c.header + "\n" + c.path.string() + "\n\n";
        EXPECT_EQ(app.error_message->substr(0, prefix.size()), prefix);
        // substr throws when the start lies past the end. The clamp turns a message that is too
        // short into an ordinary failed comparison.
        EXPECT_EQ(app.error_message->substr(std::min(prefix.size(), app.error_message->size())), c.cause);
        EXPECT_EQ(&*app.document, before);
        EXPECT_EQ(app.document->image->width, 5u);
    }
}

TEST_F(Documents, SetZoomAtKeepsTheAnchoredPixel) {
    app.canvas_rect = {0, 0, 800, 600};
    open(1000, 500);
    app.zoom = 1.0f;
    app.pan = {100, 0};
    // At zoom 1 the image is wider than the view but only 500 high in 600, so it is centred
    // vertically with 50 above it. The anchor thus lies on pixel (400 + 100, 300 − 50) = (500,
    // 250). At zoom 2 the pan becomes 500 × 2 − 400 = 600 and 250 × 2 − 300 = 200.
    set_zoom_at(app, 2.0f, std::array<float, 2>{400, 300});
    EXPECT_EQ(app.zoom, 2.0f);
    EXPECT_FALSE(app.fit_request);
    EXPECT_EQ(app.pan, (std::array<float, 2>{600, 200}));
    // Image pixel (500, 250) is still under the anchor: origin = min - pan, point = origin + 2 × pixel.
    EXPECT_EQ(0 - app.pan[0] + 500 * 2, 400);
    EXPECT_EQ(0 - app.pan[1] + 250 * 2, 300);

    set_zoom_at(app, 0.5f, std::nullopt);
    EXPECT_EQ(app.pan, (std::array<float, 2>{0, 0}));  // smaller than the view: centred
}

// Requests are limited to 0.05 – 8, and infinity counts as too large. The order of the cases
// matters: the last one leaves the zoom at 1.5, which the call with NAN after the loop must not
// change.
TEST_F(Documents, SetZoomAtClamps) {
    struct Case {
        float requested, expected;
    };
    const Case cases[] = {{10.0f, 8.0f}, {0.01f, 0.05f}, {-3.0f, 0.05f}, {INFINITY, 8.0f}, {1.5f, 1.5f}};
    app.canvas_rect = {0, 0, 800, 600};
    open(1000, 500);
    for (const Case& c : cases) {
        app.fit_request = true;
        set_zoom_at(app, c.requested, std::nullopt);
        EXPECT_EQ(app.zoom, c.expected) << c.requested;
        EXPECT_FALSE(app.fit_request);
        EXPECT_TRUE(std::isfinite(app.pan[0]) && std::isfinite(app.pan[1]));
    }
    set_zoom_at(app, NAN, std::nullopt);
    EXPECT_EQ(app.zoom, 1.5f);  // not a zoom at all: nothing changes
}

TEST_F(Documents, SetZoomAtWithoutCanvasLeavesPanFinite) {
    open(1000, 500);
    app.pan = {30, 40};
    // The test is about a view without an area, so it stops here if the App ever starts with a
    // usable one.
    ASSERT_FALSE(app.canvas_rect.is_positive());
    set_zoom_at(app, 2.0f, std::array<float, 2>{400, 300});
    EXPECT_EQ(app.zoom, 2.0f);
    // With no view to measure against, the old pan of (30, 40) is not kept but set to zero.
    EXPECT_EQ(app.pan, (std::array<float, 2>{0, 0}));
    app.canvas_rect = {0, 0, 800, 600};
    set_zoom_at(app, 4.0f, std::array<float, 2>{NAN, INFINITY});  // a nonsense anchor is the centre
    EXPECT_TRUE(std::isfinite(app.pan[0]) && std::isfinite(app.pan[1]));
}

TEST_F(Documents, OpenHistoryItem) {
    const HistoryId id = "20250314-093005-042";
    ASSERT_TRUE(save_history_entry(id, pattern_bitmap(30, 20), 60).ok());
    std::vector<Item> items{cover_item({1, 2, 3, 4})};
    // The items are stored apart from the image, in the JSON path of the same id, and loading has
    // to bring the two together.
    std::ofstream(history_json_path(id), std::ios::binary) << encode_item_list(items);

    open_history_item(app, ctx, id);
    ASSERT_TRUE(app.document);
    EXPECT_EQ(app.document->history_id, id);
    EXPECT_EQ(app.document->title, format_history_date(id));
    ASSERT_EQ(app.document->items.size(), 1u);
    EXPECT_EQ(app.document->items[0].kind, items[0].kind);

    // The entry that is open is left alone: its undo history, selection and the status stay.
    app.undo_stack.push_back({});
    // The id need not belong to an item. It is only a value that a reload would clear.
    app.selected = 5;
    app.status = "keep";
    const size_t uploads = sys.uploaded_names.size();
    open_history_item(app, ctx, id);
    EXPECT_EQ(app.undo_stack.size(), 1u);
    EXPECT_EQ(app.selected, 5u);
    EXPECT_EQ(app.status, "keep");
    // An equal number of uploads shows that the open entry was not loaded a second time.
    EXPECT_EQ(sys.uploaded_names.size(), uploads);

    UiLangScope lang(1);
    open_history_item(app, ctx, "20250314-093005-043");  // no such PNG
    EXPECT_EQ(app.status, "The screenshot could not be loaded.");
    // A failed load reports itself in the status line and leaves the document that was open in
    // place.
    EXPECT_EQ(app.document->history_id, id);
}

TEST_F(Documents, ADatedTitleFollowsTheLanguageAndANamedOneStays) {
    const HistoryId id = "20250314-093005-042";
    ASSERT_TRUE(save_history_entry(id, pattern_bitmap(30, 20), 60).ok());
    {
        UiLangScope english(1);
        // The title is made while English is active, so the German check below fails if the stored
        // text is simply returned.
        open_history_item(app, ctx, id);
    }
    ASSERT_TRUE(app.document);
    {
        UiLangScope german(0);
        // Derived from the id 20250314-093005-042: date, hours and minutes are shown, seconds and
        // milliseconds are left out.
        EXPECT_EQ(document_title(*app.document), "14.03.2025 09:30");
    }
    {
        UiLangScope english(1);
        EXPECT_EQ(document_title(*app.document), "2025-03-14 09:30");
    }
    // A file's name is no date: it stays what it is in either language.
    Document& named = open(20, 10, {}, id, "Bericht.png");
    UiLangScope german(0);
    EXPECT_EQ(document_title(named), "Bericht.png");
}

// A new id goes to the front and the list is then cut from its end: with a limit of 3, adding d to
// c, b, a drops a. A limit of 0 acts as 1, so the entry just added always survives. An id already
// listed does not move, but its thumbnail is replaced.
TEST_F(Documents, AddRecentItemListsAndTrims) {
    struct Case {
        const char* name;
        std::vector<HistoryId> before;
        uint64_t history_max;
        HistoryId added;
        std::vector<HistoryId> after;
    };
    const Case cases[] = {
        {"new id goes first", {"b", "a"}, 60, "c", {"c", "b", "a"}},
        {"a listed id keeps its place", {"c", "b", "a"}, 60, "b", {"c", "b", "a"}},
        {"trimmed to history_max", {"c", "b", "a"}, 3, "d", {"d", "c", "b"}},
        {"history_max 0 keeps one", {"c", "b", "a"}, 0, "d", {"d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Destroyed at the end of each case together with its thumbnails, so the count of live
        // textures starts from zero again.
        App fresh;
        fresh.settings.history_max = c.history_max;
        fresh.history_ids = c.before;
        for (const HistoryId& id : c.before) fresh.thumbnails[id] = ctx.upload_texture("x", pattern_bitmap(2, 2));
        // Read after the old thumbnails are uploaded, so it is the id the next upload will get.
        const uintptr_t first_new = sys.next_texture;
        add_recent_item(fresh, ctx, c.added, shared_pattern(640, 360));
        EXPECT_EQ(fresh.history_ids, c.after);
        ASSERT_EQ(fresh.thumbnails.size(), c.after.size());
        for (const HistoryId& id : c.after) EXPECT_TRUE(fresh.thumbnails.count(id)) << id;
        // The added id's texture is the new one, named after it; a replaced or trimmed one is released.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(fresh.thumbnails[c.added]->get()), first_new);
        EXPECT_EQ(sys.uploaded_names.back(), "thumb-" + c.added);
        // One live texture per listed id shows that replaced and trimmed thumbnails were released
        // and not just removed from the map.
        EXPECT_EQ(sys.live_textures.size(), c.after.size());
    }
}

TEST_F(Documents, MarkDirtyStampsTheInputTime) {
    // Must return without touching anything, as there is no document to hold the flag or the time.
    mark_dirty(app, ctx);  // no document: nothing to mark
    open(4, 4);
    // Set after opening, so the stamp checked below can only come from mark_dirty.
    ctx.input.time_s = 77.25;
    mark_dirty(app, ctx);
    EXPECT_TRUE(app.document->dirty);
    EXPECT_EQ(app.document->last_edit, 77.25);
}

}  // namespace
