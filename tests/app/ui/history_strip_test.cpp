/*
 * Checks the history strip: where a thumbnail is placed, how thumbnails are loaded over several
 * frames, and the menu and empty texts. visible_thumbnail is called once per entry and frame with
 * a budget shared by the calls of that frame. It answers from the app's cache or reads through a
 * ThumbnailSource, which FakeFiles backs with maps and read counters. The fake system records the
 * uploads and repaint requests that result.
 */
#include "app/ui/history_strip.h"

#include <gtest/gtest.h>

#include <map>

#include "../app_fixture.h"
#include "support/lang_scope.h"

namespace {

TEST(HistoryStrip, ThumbRectFitsTheImageAreaAndCentresIt) {
    struct Case {
        uint32_t w, h;
        float width, height;
    };
    // The area is 150 x 80 and the smaller of the two scales wins. 320 x 180 is scaled by 80/180
    // to 142.2 x 80. Small images are enlarged: 50 x 20 grows threefold to 150 x 60.
    const Case cases[] = {
        {320, 180, 142.2222f, 80}, {100, 180, 44.4444f, 80}, {50, 20, 150, 60}, {300, 80, 150, 40}, {1, 1, 80, 80},
    };
    for (const Case& c : cases) {
        const FRect r = thumb_rect(10, 20, c.w, c.h);
        EXPECT_NEAR(r.width(), c.width, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(r.height(), c.height, 1e-3) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ((r.min_x + r.max_x) / 2, 10 + 75.0f);
        EXPECT_FLOAT_EQ((r.min_y + r.max_y) / 2, 20 + 40.0f);
    }
    // An image with no width has no scale, so the result is an empty rectangle.
    EXPECT_FALSE(thumb_rect(0, 0, 0, 10).is_positive());
}

// Entries whose thumbnail file, full image, or both are missing; every read counted.
struct FakeFiles {
    std::map<std::string, RgbaBitmap> thumbs, images;
    std::map<std::string, int> thumb_reads, image_reads;
    // Both callbacks capture this, so the FakeFiles object must stay in place and outlive the
    // source it returns.
    ThumbnailSource source() {
        return ThumbnailSource{
            [this](std::string_view id) -> std::optional<RgbaBitmap> {
                // Counted before the lookup, so a read that finds nothing is counted too.
                ++thumb_reads[std::string(id)];
                const auto found = thumbs.find(std::string(id));
                if (found == thumbs.end()) return std::nullopt;
                return found->second;
            },
            [this](std::string_view id) -> std::optional<RgbaBitmap> {
                ++image_reads[std::string(id)];
                const auto found = images.find(std::string(id));
                if (found == images.end()) return std::nullopt;
                return found->second;
            },
        };
    }
};

// Widening to size_t before multiplying keeps the byte count from wrapping at 32 bits.
RgbaBitmap pixels(uint32_t w, uint32_t h) { return RgbaBitmap{w, h, std::vector<uint8_t>(size_t{w} * h * 4, 200)}; }

class ThumbnailCache : public testing::Test {
protected:
    FakeSystem sys;
    // Members are initialised in the order of declaration, so sys has to come before the context
    // built from it.
    AppContext ctx = fake_context(sys);
    App app;
    FakeFiles files;
};

TEST_F(ThumbnailCache, FourLoadsPerFrameThenARepaintForTheRest) {
    std::vector<HistoryId> ids;
    for (int i = 0; i < 6; ++i) {
        ids.push_back("2025030" + std::to_string(i) + "-120000-000");
        files.thumbs[ids.back()] = pixels(32, 18);
    }
    const ThumbnailSource source = files.source();
    std::vector<ThumbnailState> first;
    // Every call in the loop draws on this one counter. The first four entries use it up and the
    // last two have to wait.
    unsigned budget = THUMBNAIL_LOADS_PER_FRAME;
    for (const HistoryId& id : ids) first.push_back(visible_thumbnail(app, ctx, id, budget, source));
    EXPECT_EQ(first,
              (std::vector<ThumbnailState>{ThumbnailState::Ready, ThumbnailState::Ready, ThumbnailState::Ready,
                                           ThumbnailState::Ready, ThumbnailState::Waiting, ThumbnailState::Waiting}));
    EXPECT_EQ(sys.uploaded_names.size(), 4u);
    // Without a repaint request the waiting entries would not load until something else caused a
    // frame.
    EXPECT_FALSE(sys.repaints.empty());
    EXPECT_EQ(sys.uploaded_names[0], "thumb-" + ids[0]);

    sys.repaints.clear();
    budget = THUMBNAIL_LOADS_PER_FRAME;
    for (const HistoryId& id : ids) EXPECT_EQ(visible_thumbnail(app, ctx, id, budget, source), ThumbnailState::Ready);
    EXPECT_EQ(sys.uploaded_names.size(), 6u);
    // The four cached entries cost nothing and the two new loads one each, so 4 - 2 = 2 remain.
    EXPECT_EQ(budget, 2u);
    EXPECT_TRUE(sys.repaints.empty());
    for (const HistoryId& id : ids) EXPECT_EQ(files.thumb_reads[id], 1) << id;
    EXPECT_EQ(app.thumbnails.at(ids[5])->width(), 32u);
}

TEST_F(ThumbnailCache, MissingThumbnailFallsBackToTheImageThenToThePlaceholderOnce) {
    files.images["with-image"] = pixels(640, 360);
    const ThumbnailSource source = files.source();
    unsigned budget = THUMBNAIL_LOADS_PER_FRAME;
    // There is no thumbnail file for this id, so the 640 x 360 image is read and reduced to a
    // width of 320.
    EXPECT_EQ(visible_thumbnail(app, ctx, "with-image", budget, source), ThumbnailState::Ready);
    EXPECT_EQ(app.thumbnails.at("with-image")->width(), 320u) << "made from the image, not uploaded whole";
    EXPECT_EQ(visible_thumbnail(app, ctx, "gone", budget, source), ThumbnailState::Failed);
    // A load that fails costs as much as one that succeeds, which limits the file reads in a
    // frame.
    EXPECT_EQ(budget, 2u);
    // The failure is cached as well. Later frames spend no budget and read no file, so a missing
    // entry isn't looked for again on each repaint.
    for (int frame = 0; frame < 3; ++frame) {
        budget = THUMBNAIL_LOADS_PER_FRAME;
        EXPECT_EQ(visible_thumbnail(app, ctx, "gone", budget, source), ThumbnailState::Failed);
        EXPECT_EQ(budget, THUMBNAIL_LOADS_PER_FRAME);
    }
    EXPECT_EQ(files.thumb_reads["gone"], 1);
    EXPECT_EQ(files.image_reads["gone"], 1);
    EXPECT_EQ(files.image_reads["with-image"], 1);
}

TEST(HistoryStrip, MenuRowsAndEmptyTextInBothLanguages) {
    for (const StripMenuRow& row : STRIP_MENU_ROWS) {
        EXPECT_FALSE(row.german.empty());
        EXPECT_FALSE(row.english.empty());
    }
    // Writing the bound as i + 1 < size avoids the unsigned wrap of size - 1 on an empty table.
    // The last row is left out because it alone is the dangerous one.
    for (size_t i = 0; i + 1 < STRIP_MENU_ROWS.size(); ++i) EXPECT_FALSE(STRIP_MENU_ROWS[i].danger);
    EXPECT_TRUE(STRIP_MENU_ROWS.back().danger);
    EXPECT_TRUE(STRIP_MENU_ROWS.back().separator_before);
    LangScope german(0);
    EXPECT_EQ(strip_empty_text(), "Hier erscheinen deine letzten Screenshots.");
    // The text is looked up on each call, so changing the language value is enough to switch it.
    UI_LANG.store(1);
    EXPECT_EQ(strip_empty_text(), "Your recent screenshots will appear here.");
}

}  // namespace
