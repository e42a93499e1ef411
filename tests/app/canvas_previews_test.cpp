/*
 * Checks the textures that stand in for texts, callouts, images and blurs on the canvas, from the
 * fingerprint that decides whether one is outdated to its size, its pixels and its place. The
 * first tests call these functions directly. The later ones run build_previews as successive
 * frames do: it starts or makes what is outdated, uploads a limited number per frame and releases
 * what is no longer needed. Blurs are made in a background job whose result a frame then picks up.
 * The document's previews map holds the finished textures by item id, and the fake system counts
 * uploads, live textures and repaint requests.
 */
#include "app/canvas_previews.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>

#include "app_fixture.h"
#include "render/text.h"
#include "canvas_fixture.h"
#include "images/stored_images.h"
#include "render/render_items.h"
#include "../settings/temp_folder.h"

namespace {

TEST(SipHash, MatchesTheReferenceVectorsOfItsTwoFourForm) {
    // The reference vectors: key 00 01 … 0f, messages 00 01 … of growing length.
    std::vector<uint8_t> message(16);
    std::iota(message.begin(), message.end(), uint8_t{0});
    // The sixteen key bytes read as two little-endian 64-bit words, so byte 00 is the lowest of k0
    // and byte 08 the lowest of k1.
    const uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
    EXPECT_EQ(siphash(std::span(message).first(0), k0, k1, 2, 4), 0x726fdb47dd0e0e31ULL);
    EXPECT_EQ(siphash(std::span(message).first(1), k0, k1, 2, 4), 0x74f839c593dc67fdULL);
    // 15 bytes are one full block of eight and a rest of seven, so both the block loop and the
    // handling of the tail are covered.
    EXPECT_EQ(siphash(std::span(message).first(15), k0, k1, 2, 4), 0xa129ca6149be45e5ULL);
    // The shorter form is compared with the general function, whose rounds the vectors above have
    // confirmed.
    EXPECT_EQ(siphash13(message), siphash(message, 0, 0, 1, 3));
}

struct FingerprintCase {
    const char* name;
    Item before, after;
    bool same;
};

// Fills in the same width and the same id 7 each time, so that the two items of a case differ in
// nothing but kind and colour.
Item with_color(Kind kind, Color color = {200, 0, 0, 255}) { return Item{std::move(kind), color, 2.0f, 7}; }

// A preview may be reused as long as its pixels would come out the same. So a new position, a
// callout's tip or an image's crop must keep the fingerprint, while text, size, box, colour,
// source or strength must change it. For a blur, the pixels below it count, which makes the
// whole-pixel cut part of its look.
TEST(PreviewFingerprint, ChangesExactlyWithTheLook) {
    const Text text{{10, 10}, "Hallo", 28, true};
    const Callout callout{{10, 10}, {0, 0}, "Hi", 20};
    const Image image{{0, 0, 100, 50}, "abc", {0, 0, 100, 50}};
    const Blur blur{{10.4f, 10.6f, 30.5f, 20.2f}, 10};
    auto moved_text = text;
    moved_text.pos = {300, 200};
    auto other_text = text;
    other_text.text = "Hallo!";
    auto bigger = text;
    bigger.size = 29;
    auto unboxed = text;
    unboxed.boxed = false;
    auto tip = callout;
    tip.tip = {500, 500};
    auto callout_text = callout;
    callout_text.text = "Ho";
    auto placed = image;
    placed.rect = {10, 10, 50, 25};
    placed.crop = {5, 5, 50, 25};
    auto other_src = image;
    other_src.src = "abd";
    auto nudged = blur;  // 0.3 more keeps the cut (10, 10)–(31, 21)
    nudged.rect = {10.7f, 10.9f, 30.8f, 20.5f};
    auto shifted = blur;
    // The left edge now rounds down to 11 instead of 10, so other pixels lie under the blur and it
    // has to be made again.
    shifted.rect = {11.4f, 10.6f, 31.5f, 20.2f};
    auto across = blur;  // a max edge over a whole pixel: the cut grows
    // 31.1 rounds up to 32 where 30.5 gave 31: one more column, although the left edge has not
    // moved.
    across.rect = {10.4f, 10.6f, 31.1f, 20.2f};
    auto reversed = blur;
    reversed.rect = {30.5f, 20.2f, 10.4f, 10.6f};
    auto stronger = blur;
    stronger.strength = 11;
    const FingerprintCase cases[] = {
        {"text_moved", with_color(text), with_color(moved_text), true},
        {"text_changed", with_color(text), with_color(other_text), false},
        {"text_size", with_color(text), with_color(bigger), false},
        {"text_box", with_color(text), with_color(unboxed), false},
        {"text_colour", with_color(text), with_color(text, {200, 0, 0, 254}), false},
        {"callout_tip", with_color(callout), with_color(tip), true},
        {"callout_text", with_color(callout), with_color(callout_text), false},
        {"callout_colour", with_color(callout), with_color(callout, {0, 0, 200, 255}), false},
        {"image_placed_and_cropped", with_color(image), with_color(placed), true},
        {"image_source", with_color(image), with_color(other_src), false},
        {"blur_nudged", with_color(blur), with_color(nudged), true},
        {"blur_reversed_corners", with_color(blur), with_color(reversed), true},
        {"blur_shifted", with_color(blur), with_color(shifted), false},
        {"blur_edge_across_a_pixel", with_color(blur), with_color(across), false},
        {"blur_strength", with_color(blur), with_color(stronger), false},
        {"blur_colour_is_no_look", with_color(blur), with_color(blur, {1, 2, 3, 4}), true},
    };
    for (const FingerprintCase& c : cases) {
        const std::optional<uint64_t> a = preview_fingerprint(c.before), b = preview_fingerprint(c.after);
        ASSERT_TRUE(a && b) << c.name;
        EXPECT_EQ(*a == *b, c.same) << c.name;
        // The kept one follows every change of the look, and only those.
        ItemFacts facts;
        // Both calls share one ItemFacts. The second one therefore meets a kept value made for the
        // item before, and must notice by itself whether that still applies.
        EXPECT_EQ(cached_fingerprint(facts, c.before), a) << c.name;
        EXPECT_EQ(cached_fingerprint(facts, c.after), b) << c.name;
    }
    // A text and a callout of the same words differ.
    EXPECT_NE(preview_fingerprint(with_color(Text{{0, 0}, "x", 20, false})),
              preview_fingerprint(with_color(Callout{{0, 0}, {0, 0}, "x", 20})));
    // Kinds without a preview give no fingerprint at all, which differs from having one that never
    // changes.
    EXPECT_FALSE(preview_fingerprint(with_color(Rect{})));
    EXPECT_FALSE(preview_fingerprint(with_color(Pen{})));
}

TEST(BlurCut, OutwardToWholePixelsAndIntoTheImage) {
    EXPECT_EQ(blur_cut({10.4f, 10.6f, 30.5f, 20.2f}, 100, 100), (BlurCut{10, 10, 31, 21}));
    EXPECT_EQ(blur_cut({30.5f, 20.2f, 10.4f, 10.6f}, 100, 100), (BlurCut{10, 10, 31, 21}));
    // Edges beyond the image are pulled in: -5 becomes 0 and 200 becomes 100, while the lower edge
    // at 30 stays.
    EXPECT_EQ(blur_cut({-5, -5, 200, 30}, 100, 50), (BlurCut{0, 0, 100, 30}));
    // It starts at 120 in an image 100 wide, so nothing is left to blur. A box without width, as
    // in the next line, gives nothing either.
    EXPECT_EQ(blur_cut({120, 10, 150, 20}, 100, 50), std::nullopt);
    EXPECT_EQ(blur_cut({10, 10, 10, 20}, 100, 50), std::nullopt);
}

RgbaBitmap pattern(uint32_t w, uint32_t h) {
    RgbaBitmap image{w, h, std::vector<uint8_t>(size_t{w} * h * 4)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &image.pixels[(size_t{y} * w + x) * 4];
            // The values wrap around at 256 and differ between neighbouring pixels, so a preview
            // shifted by one pixel or with swapped channels would not pass for equal.
            p[0] = static_cast<uint8_t>(x * 7), p[1] = static_cast<uint8_t>(y * 13), p[2] = (x ^ y) & 0xff;
            p[3] = static_cast<uint8_t>(128 + (x + y) % 128);  // translucent, so premultiplying matters
        }
    return image;
}

TEST(BlurPreview, EqualsTheExportedPixels) {
    const RgbaBitmap base = pattern(64, 48);
    const Item blur = with_color(Blur{{10.4f, 10.6f, 50.5f, 40.2f}, 3.4f});
    const std::optional<PreviewImage> preview = build_preview_image(blur, base);
    ASSERT_TRUE(preview);
    // The cut runs from 10 to 51 and from 10 to 41, which gives the 41 × 31 pixels checked next.
    // Those sizes are asserted because the loops index by them.
    EXPECT_EQ(preview->rect, (FRect{10, 10, 51, 41}));
    ASSERT_EQ(preview->pixels.width, 41u);
    ASSERT_EQ(preview->pixels.height, 31u);
    // The same blur over the same base at scale 1. Pixel (0, 0) of the preview is (10, 10) here,
    // hence the offsets of 10 and the row length of 64 below.
    const RgbaBitmap exported = render_items(base, std::span(&blur, 1), 1.0f);
    for (uint32_t y = 0; y < 31; ++y)
        for (uint32_t x = 0; x < 41; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(preview->pixels.pixels[(size_t{y} * 41 + x) * 4 + c],
                          exported.pixels[((size_t{y} + 10) * 64 + x + 10) * 4 + c])
                    << x << ", " << y << " channel " << c;
}

TEST(BlurPreview, ATallBlurIsReducedNotDropped) {
    const RgbaBitmap base = pattern(600, 9000);
    const std::optional<PreviewImage> preview = build_preview_image(with_color(Blur{{0, 0, 600, 9000}, 2}), base);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->pixels.height, MAX_PREVIEW_SIDE);
    EXPECT_EQ(preview->pixels.width, 273u);  // ⌊600 × 4096 ÷ 9000⌋
    // The rectangle keeps the full size in image pixels; only the texture is smaller, and drawing
    // stretches it back over the blur.
    EXPECT_EQ(preview->rect, (FRect{0, 0, 600, 9000}));
}

TEST(TextPreview, AHugeTextIsMadeAtAReducedSizeOverItsFullBox) {
    const Item text = with_color(Text{{5, 6}, "W", 5000, true});
    // The base is just 4 × 4 pixels, far smaller than the text: unlike a blur, a text is not cut
    // at the image.
    const std::optional<PreviewImage> preview = build_preview_image(text, pattern(4, 4));
    ASSERT_TRUE(preview);
    EXPECT_LE(preview->pixels.width, MAX_PREVIEW_SIDE);
    EXPECT_LE(preview->pixels.height, MAX_PREVIEW_SIDE);
    // The bound alone would also accept a tiny texture. This makes sure that the reduction goes no
    // further than needed.
    EXPECT_GT(std::max(preview->pixels.width, preview->pixels.height), 4000u);
    const BoxSize box = text_box_size("W", 5000, true, measure_text);
    // Measured at the full size of 5000 and rounded up, so the reduced texture covers the same
    // area as the real text.
    EXPECT_EQ(preview->rect, (FRect{5, 6, 5 + std::ceil(box.width), 6 + std::ceil(box.height)}));
}

TEST(PreviewSize, BoundedByTheLongSide) {
    // The long side shrinks from 8000 to 4096 and the other by the same factor: 3000 × 4096 ÷ 8000
    // = 1536.
    EXPECT_EQ(bounded_preview_size(8000, 3000), (std::pair<uint32_t, uint32_t>{4096, 1536}));
    EXPECT_EQ(bounded_preview_size(4096, 10), (std::pair<uint32_t, uint32_t>{4096, 10}));
    // In proportion the short side would be 0.04 pixels; it is kept at 1, as a texture needs at
    // least one row.
    EXPECT_EQ(bounded_preview_size(100000, 1), (std::pair<uint32_t, uint32_t>{4096, 1}));
}

TEST(BlurPlacement, AtRestAsBuiltElseFollowingTheItemAndCutAtTheImage) {
    // Built for the blur (10.4, 10.6)–(30.5, 20.2) in a 100 × 50 image: the cut (10, 10)–(31, 21).
    PreviewEntry entry{1, OwnedTexture{}, FRect{10, 10, 31, 21}, Box{10.4f, 10.6f, 30.5f, 20.2f}};
    struct Case {
        const char* name;
        Box now;
        std::optional<PreviewPlacement> expected;
    };
    // While the item still has the cut it was built for, the texture stays exactly there.
    // Otherwise the cut follows the box, with its margins scaled along: at double width the left
    // margin of 0.4 becomes 0.8, so the edge lies at 10.4 - 0.8 = 9.6. Moved by 80, the cut would
    // span 90 to 111; the image ends at 100, so 10 of its 21 columns remain and uv_max.x is 10 ÷
    // 21.
    const Case cases[] = {
        {"at rest", {10.4f, 10.6f, 30.5f, 20.2f}, PreviewPlacement{{10, 10, 31, 21}}},
        {"nudged within its pixels", {10.6f, 10.7f, 30.7f, 20.4f}, PreviewPlacement{{10, 10, 31, 21}}},
        {"corners swapped", {30.5f, 20.2f, 10.4f, 10.6f}, PreviewPlacement{{10, 10, 31, 21}}},
        {"moved", {20.4f, 15.6f, 40.5f, 25.2f}, PreviewPlacement{{20, 15, 41, 26}}},
        {"twice as wide", {10.4f, 10.6f, 50.6f, 20.2f}, PreviewPlacement{{9.6f, 10, 51.6f, 21}}},
        {"past the right edge", {90.4f, 10.6f, 110.5f, 20.2f},
         PreviewPlacement{{90, 10, 100, 21}, {0, 0}, {10.0f / 21, 1}}},
        {"wholly outside", {200, 10, 220, 20}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<PreviewPlacement> got = blur_preview_placement(entry, c.now, 100, 50);
        // ASSERT, as the lines below read the value. If both are empty, the case is done.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (!got) continue;
        EXPECT_NEAR(got->rect.min_x, c.expected->rect.min_x, 1e-3) << c.name;
        EXPECT_NEAR(got->rect.min_y, c.expected->rect.min_y, 1e-3) << c.name;
        EXPECT_NEAR(got->rect.max_x, c.expected->rect.max_x, 1e-3) << c.name;
        EXPECT_NEAR(got->rect.max_y, c.expected->rect.max_y, 1e-3) << c.name;
        EXPECT_NEAR(got->uv_min.x, c.expected->uv_min.x, 1e-4) << c.name;
        EXPECT_NEAR(got->uv_max.x, c.expected->uv_max.x, 1e-4) << c.name;
        EXPECT_NEAR(got->uv_max.y, c.expected->uv_max.y, 1e-4) << c.name;
    }
}

struct PreviewFrames : ::testing::Test {
    FakeSystem sys;
    AppContext ctx = fake_context(sys);
    std::unique_ptr<App> app = app_with_image(800, 600);
    std::map<uintptr_t, std::pair<uint32_t, uint32_t>> sizes;
    std::vector<bool> premultiplied;

    void SetUp() override {
        // The fake's own upload is copied before it is replaced. The new function calls that copy;
        // going through ctx.textures.upload would make it call itself.
        auto upload = ctx.textures.upload;
        ctx.textures.upload = [this, upload](const std::string& name, uint32_t w, uint32_t h, const uint8_t* rgba,
                                             bool premultiply) {
            ImTextureID id = upload(name, w, h, rgba, premultiply);
            // The fake system notes names and live textures, so the sizes are kept here by texture
            // id, for the tests that check what was really uploaded.
            sizes[reinterpret_cast<uintptr_t>(id)] = {w, h};
            premultiplied.push_back(premultiply);
            return id;
        };
    }
    std::vector<Item>& items() { return app->document->items; }
};

TEST_F(PreviewFrames, ThreeBuildsPerFrameAndARepaintWhileMoreRemain) {
    for (int i = 0; i < 10; ++i) items().push_back(new_item(Text{{10.0f * i, 10}, "t", 20, true}, {}, 0));
    std::vector<size_t> built;
    std::vector<size_t> repaints;
    for (int frame = 0; frame < 5; ++frame) {
        // Both counters only grow, so the counts before the frame are needed to tell what this
        // frame added.
        const size_t uploads = sys.uploaded_names.size(), asked = sys.repaints.size();
        build_previews(*app, ctx);
        built.push_back(sys.uploaded_names.size() - uploads);
        repaints.push_back(sys.repaints.size() - asked);
    }
    // Ten texts at three per frame take four frames, and in the fifth all of them are up to date.
    // A repaint is asked for as long as some remain, so that the rest follows without input; the
    // fourth frame finishes the last one and asks for none.
    EXPECT_EQ(built, (std::vector<size_t>{3, 3, 3, 1, 0}));
    EXPECT_EQ(repaints, (std::vector<size_t>{1, 1, 1, 0, 0}));
    EXPECT_EQ(app->document->previews.size(), 10u);
    EXPECT_EQ(sys.uploaded_names[0], "item-" + std::to_string(items()[0].id));
    // Each texture must be uploaded with premultiplying on, or the edges of translucent previews
    // would be blended wrongly.
    for (bool p : premultiplied) EXPECT_TRUE(p);
}

TEST_F(PreviewFrames, TypingRebuildsNothingUntilTheEditEnds) {
    items().push_back(new_item(Text{{10, 10}, "a", 20, true}, {}, 0));
    const uint64_t id = items()[0].id;
    build_previews(*app, ctx);
    const auto first = app->document->previews.at(id).fingerprint;
    app->editing = id;
    std::get<Text>(items()[0].kind).text = "ab";
    // The text has changed and its fingerprint no longer fits, but an item being typed in is left
    // alone. Otherwise each keystroke would cost a new texture.
    build_previews(*app, ctx);
    EXPECT_EQ(app->document->previews.at(id).fingerprint, first);
    EXPECT_EQ(sys.uploaded_names.size(), 1u);
    app->editing.reset();
    build_previews(*app, ctx);
    EXPECT_NE(app->document->previews.at(id).fingerprint, first);
    EXPECT_EQ(sys.live_textures.size(), 1u);  // the old texture was released
}

TEST_F(PreviewFrames, ADeletedItemReleasesItsTextureInTheNextFrame) {
    items().push_back(new_item(Blur{{10, 10, 50, 50}, 4}, {}, 0));
    items().push_back(new_item(Blur{{900, 900, 950, 950}, 4}, {}, 0));  // outside the image: nothing to show
    // One call is enough here, blur included, as the fixture's background jobs are done by the
    // time it returns. The tests with HeldJobs pull start and result apart.
    build_previews(*app, ctx);
    EXPECT_EQ(app->document->previews.size(), 1u);
    EXPECT_EQ(sys.live_textures.size(), 1u);
    items().clear();
    // Nothing tells the previews that an item was deleted; the next call finds entries without an
    // item and gives their textures back.
    build_previews(*app, ctx);
    EXPECT_TRUE(app->document->previews.empty());
    EXPECT_TRUE(sys.live_textures.empty());
}

TEST_F(PreviewFrames, ALargePastedImageIsUploadedAtMost4096OnItsLongSide) {
    TempFolder folder;
    // Kept in a shared pointer for store_image, which returns the name that the item then carries
    // as its source.
    auto picture = std::make_shared<RgbaBitmap>(pattern(8000, 3000));
    const std::string src = store_image(folder.path, picture);
    items().push_back(new_item(Image{{0, 0, 800, 300}, src, {0, 0, 8000, 3000}}, {}, 0));
    build_previews(*app, ctx);
    const PreviewEntry& entry = app->document->previews.at(items()[0].id);
    EXPECT_EQ(sizes.at(reinterpret_cast<uintptr_t>(entry.texture.get())), (std::pair<uint32_t, uint32_t>{4096, 1536}));
    // The rectangle is in the picture's own pixels, 8000 × 3000, not the 800 × 300 it takes up on
    // the canvas. So moving or scaling the item needs no new texture.
    EXPECT_EQ(entry.rect, (FRect{0, 0, 8000, 3000}));
}

}  // namespace

namespace {

// Background jobs held until the test runs them, so a test sees what the frames do while a blur is being made.
struct HeldJobs {
    std::vector<std::function<void()>> jobs;
    // The installed function refers back to this object, so it must stay alive and in place as
    // long as frames run with this context.
    void install(AppContext& ctx) {
        ctx.host.start_detached = [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
    }
    size_t run_all() {
        const size_t n = jobs.size();
        // The list is emptied before the first job runs. A job that starts another one then adds
        // to the new list, without disturbing this loop, and the new one waits for the next call.
        for (auto& job : std::exchange(jobs, {})) job();
        return n;
    }
};

TEST_F(PreviewFrames, ABuildThatGivesNothingIsNotTriedAgainUntilTheItemOrTheImageChanges) {
    HeldJobs held;
    held.install(ctx);
    items().push_back(new_item(Blur{{900, 100, 950, 150}, 4}, {}, 0));  // beside the 800 × 600 image
    std::vector<size_t> jobs;
    for (int frame = 0; frame < 4; ++frame) {
        build_previews(*app, ctx);
        jobs.push_back(held.run_all());
    }
    // The first frame starts a job, which yields nothing. That outcome is remembered too;
    // otherwise each frame would start the same useless job again.
    EXPECT_EQ(jobs, (std::vector<size_t>{1, 0, 0, 0}));
    EXPECT_TRUE(app->document->previews.empty());

    // Moved onto the image: made now.
    std::get<Blur>(items()[0].kind).rect = {700, 100, 750, 150};
    build_previews(*app, ctx);
    EXPECT_EQ(held.run_all(), 1u);
    // The job has finished, but its result becomes a texture only when a frame picks it up.
    build_previews(*app, ctx);
    EXPECT_EQ(app->document->previews.size(), 1u);

    // Back beside it, where it gives nothing again; then the image grows under it.
    std::get<Blur>(items()[0].kind).rect = {900, 100, 950, 150};
    build_previews(*app, ctx);
    // The item has changed again, so this attempt is made once more and gives nothing; the zero
    // below shows that it is remembered like the first.
    held.run_all();
    build_previews(*app, ctx);
    EXPECT_EQ(held.run_all(), 0u);
    // The item itself is unchanged, but with a width of 1000 the image now reaches under it. A
    // remembered failure must therefore hold only for the image it was found with.
    app->document->image = grey_image(1000, 600);
    build_previews(*app, ctx);
    EXPECT_EQ(held.run_all(), 1u);
    build_previews(*app, ctx);
    EXPECT_EQ(app->document->previews.at(items()[0].id).rect, (FRect{900, 100, 950, 150}));
}

TEST_F(PreviewFrames, AFinishedBlurWaitsForTheBudgetAndAGoneItemsJobIsDropped) {
    HeldJobs held;
    held.install(ctx);
    for (int i = 0; i < 4; ++i) items().push_back(new_item(Text{{10.0f, 40.0f * i}, "t", 20, true}, {}, 0));
    items().push_back(new_item(Blur{{10, 300, 60, 350}, 4}, {}, 0));
    items().push_back(new_item(Blur{{100, 300, 160, 350}, 4}, {}, 0));
    // The texts use up the three builds of this frame, and the blurs' jobs start all the same:
    // starting a job does not count against the limit.
    build_previews(*app, ctx);  // three texts; both blurs' jobs start
    EXPECT_EQ(held.jobs.size(), 2u);
    held.run_all();
    // Removes the second blur after its job has finished but before a frame has picked up the
    // result.
    items().pop_back();
    const size_t asked = sys.repaints.size();
    build_previews(*app, ctx);  // the last text and the remaining blur
    EXPECT_EQ(app->document->previews.size(), 5u);
    // Two builds remained, which is within the limit of three, so nothing is left over that would
    // need another frame.
    EXPECT_EQ(sys.repaints.size(), asked);
    // Four texts and one blur. A sixth texture would mean that the deleted blur's result had been
    // uploaded after all.
    EXPECT_EQ(sys.live_textures.size(), 5u);
}

}  // namespace
