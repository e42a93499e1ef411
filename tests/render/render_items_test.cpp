/*
 * Draws short item lists onto small computed images and checks single pixels or whole buffers of
 * the result. Expected values are exact where shapes meet the pixel grid; elsewhere two renderings
 * that must agree are compared, or a rendering is held against a reference drawn directly with the
 * raster functions. The scale passed to render_items maps item coordinates to image pixels, so
 * probe positions are given after scaling. Picture items name their source by id, which means the
 * picture has to be stored before the item list is built.
 */
#include "render/render_items.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "support/temp_folder.h"
#include "history/stored_images.h"
#include "render/raster.h"

namespace {

using Px = std::array<uint8_t, 4>;

RgbaBitmap solid_image(uint32_t w, uint32_t h, Px value) {
    RgbaBitmap image{w, h, {}};
    for (size_t i = 0; i < size_t{w} * h; ++i) image.pixels.insert(image.pixels.end(), value.begin(), value.end());
    return image;
}

// Rows are stored one after another, four bytes a pixel: (1, 1) in an image 3 wide starts at byte
// (3 + 1) × 4 = 16. x and y must lie inside the image.
Px pixel(const RgbaBitmap& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.pixels.data() + (size_t{y} * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void set_pixel(RgbaBitmap& image, uint32_t x, uint32_t y, Px value) {
    std::copy(value.begin(), value.end(),
              image.pixels.begin() + static_cast<ptrdiff_t>((size_t{y} * image.width + x) * 4));
}

// Red is the default so that a test which leaves the colour out can compare against RED.
Item item(Kind kind, Color color = Color{255, 0, 0, 255}, float width = 6.0f) {
    return Item{std::move(kind), color, width, 0};
}

const Px WHITE{255, 255, 255, 255};
const Px BLACK{0, 0, 0, 255};
const Px RED{255, 0, 0, 255};

TEST(RenderItems, EmptyListGivesTheImageByteForByte) {
    RgbaBitmap image = solid_image(3, 2, {200, 100, 50, 128});
    set_pixel(image, 1, 1, {7, 8, 9, 0});  // colour under alpha 0 would be lost by any pixel round trip
    const RgbaBitmap result = render_items(image, {}, 1.0f);
    EXPECT_EQ(result.width, image.width);
    EXPECT_EQ(result.height, image.height);
    EXPECT_EQ(result.pixels, image.pixels);
}

TEST(RenderItems, UntouchedPixelsOnlyMakeThePremultipliedRoundTrip) {
    RgbaBitmap image = solid_image(20, 20, {10, 20, 30, 255});
    set_pixel(image, 0, 0, {200, 100, 50, 128});
    set_pixel(image, 1, 0, {90, 90, 90, 0});
    // The list needs some item, since an empty one returns the image byte for byte. This cover
    // sits in the far corner, well away from the pixels examined first.
    const std::vector<Item> items{item(Cover{Box{15, 15, 19, 19}})};
    const RgbaBitmap result = render_items(image, items, 1.0f);
    // 200 at alpha 128 is premultiplied to 200 × 128 / 255 ≈ 100, and 100 × 255 / 128 ≈ 199 comes
    // back. The channels 100 and 50 happen to return unchanged.
    EXPECT_EQ(pixel(result, 0, 0), (Px{199, 100, 50, 128}));
    // At alpha 0 every premultiplied channel is 0, so the colour 90 cannot be recovered.
    EXPECT_EQ(pixel(result, 1, 0), (Px{0, 0, 0, 0}));
    EXPECT_EQ(pixel(result, 5, 5), (Px{10, 20, 30, 255}));
    EXPECT_EQ(pixel(result, 16, 16), RED);
}

// Left half black, right half white: a blur visibly changes the middle.
RgbaBitmap split_image(uint32_t w, uint32_t h) {
    // The halves meet between columns w / 2 − 1 and w / 2: at width 60, column 29 is black and
    // column 30 white. Blur checks probe these two columns because a flat area would look the same
    // blurred or not.
    RgbaBitmap image = solid_image(w, h, WHITE);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w / 2; ++x) set_pixel(image, x, y, BLACK);
    return image;
}

TEST(RenderItems, BlurActsOnTheImageOnlyWhereverItStands) {
    const RgbaBitmap image = split_image(60, 40);
    const Item arrow = item(Arrow{{5, 20}, {55, 20}}, Color{255, 0, 0, 255}, 4);
    const Item blur = item(Blur{Box{10, 5, 50, 35}, 6});
    // The two lists differ only in order, so equal results show that a blur leaves alone even the
    // items listed before it.
    const std::vector<Item> blur_last{arrow, blur}, blur_first{blur, arrow};
    const RgbaBitmap a = render_items(image, blur_last, 1.0f), b = render_items(image, blur_first, 1.0f);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(pixel(a, 20, 20), RED);   // the shaft stays sharp inside the blurred rectangle
    // Row 8 lies inside the blur, which starts at row 5, and clear of the arrow around row 20, so
    // a change here can come only from the blur.
    EXPECT_NE(pixel(a, 30, 8), WHITE);  // while the image under it is blurred
    EXPECT_NE(pixel(a, 29, 8), BLACK);
}

TEST(RenderItems, BlurOutsideTheImageChangesNothingAndSmallScalesStillBlur) {
    const RgbaBitmap image = split_image(8, 8);
    const std::vector<Item> outside{item(Blur{Box{100, 100, 200, 200}, 5})};
    // The rectangle does not meet the 8 × 8 image, so there is nothing to blur and the bytes must
    // match exactly.
    EXPECT_EQ(render_items(image, outside, 1.0f).pixels, image.pixels);
    // At scale 0.25 a strength of 1 rounds to 0 and is raised to radius 1.
    const std::vector<Item> tiny{item(Blur{Box{0, 0, 32, 32}, 1})};
    // The box scales from 32 to 8 and so covers the whole image; columns 3 and 4 are the two sides
    // of its black and white edge. With a radius of 0 both would keep their colour.
    const RgbaBitmap result = render_items(image, tiny, 0.25f);
    EXPECT_NE(pixel(result, 3, 3), BLACK);
    EXPECT_NE(pixel(result, 4, 3), WHITE);
}

TEST(RenderItems, CoverHasNoPartlyCoveredPixels) {
    const RgbaBitmap image = solid_image(20, 20, WHITE);
    const Px cover{30, 60, 90, 255};
    // The corners run from bottom right to top left, and the edges fall between pixels. A pixel is
    // filled when its centre is inside: column 12 (centre 12.5) is within 12.6 and counts, while
    // row 2 (centre 2.5) lies above 2.7 and stays white.
    const std::vector<Item> items{item(Cover{Box{12.6f, 9.2f, 2.3f, 2.7f}}, Color{30, 60, 90, 255})};
    const RgbaBitmap result = render_items(image, items, 1.0f);
    int covered = 0;
    for (uint32_t y = 0; y < 20; ++y) {
        for (uint32_t x = 0; x < 20; ++x) {
            const Px p = pixel(result, x, y);
            ASSERT_TRUE(p == WHITE || p == cover) << x << ", " << y;
            covered += p == cover;
        }
    }
    EXPECT_EQ(covered, 11 * 6);  // pixel centres 2.5 … 12.5 by 3.5 … 8.5
}

TEST(RenderItems, OpaqueMarkerMultipliesWhiteToItsColourAndLeavesBlack) {
    const RgbaBitmap image = split_image(40, 20);
    const Color yellow{255, 220, 0, 255};
    const std::vector<Item> items{item(Pen{{{2, 10}, {38, 10}}, true}, yellow, 8)};
    const RgbaBitmap result = render_items(image, items, 1.0f);
    // Multiplying white by the ink gives the ink itself, 255 × 220 / 255 = 220, and black times
    // anything stays 0. Painting over instead of multiplying would turn the black half yellow too.
    EXPECT_EQ(pixel(result, 30, 10), (Px{255, 220, 0, 255}));
    EXPECT_EQ(pixel(result, 10, 10), BLACK);
}

TEST(RenderItems, TranslucentMarkerOverlappingItselfDoesNotDarken) {
    const RgbaBitmap image = solid_image(40, 40, WHITE);
    // The stroke runs right along y = 20 and back along y = 22. At width 10 the two runs cover
    // rows 15 to 24 and 17 to 26, so row 21 lies under both and row 16 under the first alone.
    const std::vector<Item> items{item(Pen{{{5, 20}, {35, 20}, {35, 22}, {5, 22}}, true}, Color{0, 0, 255, 100}, 10)};
    const RgbaBitmap result = render_items(image, items, 1.0f);
    // The stroke must be blended once as a single shape. Blended separately, the red channel of
    // white would fall to 155 under one run but to about 94 where both overlap.
    EXPECT_EQ(pixel(result, 20, 21), pixel(result, 20, 16));  // twice covered, once covered
}

TEST(RenderItems, OnePointPenIsADiscOrWithMarkerASquare) {
    // Width 10 at (15, 15), a pixel corner: a disc or square of side 10 × scale around it.
    const RgbaBitmap image = solid_image(60, 60, WHITE);
    for (uint32_t scale : {1u, 2u}) {
        // c is the centre and r half the width, both after scaling: 15 and 5 at scale 1, 30 and 10
        // at scale 2. The probes keep a pixel or so away from the edge, where the disc is
        // antialiased.
        const uint32_t c = 15 * scale, r = 5 * scale;
        const std::vector<Item> pen{item(Pen{{{15, 15}}, false}, Color{0, 0, 0, 255}, 10)};
        const std::vector<Item> marker{item(Pen{{{15, 15}}, true}, Color{0, 0, 0, 255}, 10)};
        const auto s = static_cast<float>(scale);
        const RgbaBitmap disc = render_items(image, pen, s), square = render_items(image, marker, s);
        for (const RgbaBitmap* shape : {&disc, &square}) {
            EXPECT_EQ(pixel(*shape, c, c), BLACK) << scale;
            EXPECT_EQ(pixel(*shape, c + r - 2, c), BLACK) << scale;
            EXPECT_EQ(pixel(*shape, c - r + 1, c - 1), BLACK) << scale;
            EXPECT_EQ(pixel(*shape, c + r + 1, c), WHITE) << scale;
        }
        // At scale 1 this is pixel (10, 10). Even its nearest corner, (11, 11), is 5.7 from the
        // centre and so outside the disc's radius of 5, whereas the square spans 10 to 20 and
        // fills it.
        EXPECT_EQ(pixel(disc, c - r, c - r), WHITE) << scale;  // the square's corner pixel lies off the disc
        EXPECT_EQ(pixel(square, c - r, c - r), BLACK) << scale;
    }
}

TEST(RenderItems, BlankTextDrawsNothing) {
    const RgbaBitmap image = solid_image(30, 30, WHITE);
    // Covers text of spaces as well as empty text, and the first item is boxed: with nothing
    // visible to show, not even the box may appear. A callout behaves differently, as the next
    // test shows.
    const std::vector<Item> items{item(Text{{2, 2}, "   ", 20, true}), item(Text{{2, 2}, "", 20, false})};
    EXPECT_EQ(render_items(image, items, 1.0f).pixels, image.pixels);
}

TEST(RenderItems, CalloutWithEmptyTextDrawsItsBoxAndTail) {
    const RgbaBitmap image = solid_image(120, 60, WHITE);
    const Color blue{0, 0, 255, 255};
    const std::vector<Item> items{item(Callout{{4, 4}, {100, 50}, "", 20}, blue)};
    const RgbaBitmap result = render_items(image, items, 1.0f);
    // The box starts at (4, 4) and so spans 4 to 32 by 4 to 40, which puts this probe at its
    // centre.
    EXPECT_EQ(pixel(result, 18, 20), (Px{0, 0, 255, 255}));  // inside the 28 × 36 box
    EXPECT_EQ(pixel(result, 96, 48), (Px{0, 0, 255, 255}));  // near the tip
    // Right of the box and above the tail, so a fill over the bounding rectangle of box and tip
    // would be caught here.
    EXPECT_EQ(pixel(result, 60, 10), WHITE);
}

struct StoredPicture {
    TempFolder folder;
    std::string id;
    // 4 × 2: columns red, green, blue, white.
    StoredPicture() {
        // Starts out white, so column 3 needs no write of its own.
        auto picture = std::make_shared<RgbaBitmap>(solid_image(4, 2, WHITE));
        for (uint32_t y = 0; y < 2; ++y) {
            set_pixel(*picture, 0, y, {255, 0, 0, 255});
            set_pixel(*picture, 1, y, {0, 255, 0, 255});
            set_pixel(*picture, 2, y, {0, 0, 255, 255});
        }
        id = store_image(folder.path, picture);
    }
};

TEST(RenderItems, MissingPictureDrawsNothingAndLaterItemsStillDraw) {
    const RgbaBitmap image = solid_image(10, 10, WHITE);
    // No picture was stored under this id. The item must be skipped without ending the loop, or
    // the cover after it would be lost.
    const std::vector<Item> items{item(Image{Box{0, 0, 10, 10}, "abc123", Box{0, 0, 4, 2}}),
                                  item(Cover{Box{6, 6, 9, 9}})};
    const RgbaBitmap result = render_items(image, items, 1.0f);
    EXPECT_EQ(pixel(result, 2, 2), WHITE);
    EXPECT_EQ(pixel(result, 7, 7), RED);
}

TEST(RenderItems, PictureIsCutFromItsCropWhicheverWayTheCornersRun) {
    const StoredPicture stored;
    const RgbaBitmap image = solid_image(10, 10, BLACK);
    // Crop columns 1 and 2 (green, blue), drawn 2 × 2 at (3, 4) without resampling.
    const std::vector<Item> normal{item(Image{Box{3, 4, 5, 6}, stored.id, Box{1, 0, 3, 2}})};
    // Both the target and the crop have their corners swapped. They are put in order rather than
    // read as a mirroring, so the result equals the normal one.
    const std::vector<Item> reversed{item(Image{Box{5, 6, 3, 4}, stored.id, Box{3, 2, 1, 0}})};
    const RgbaBitmap a = render_items(image, normal, 1.0f), b = render_items(image, reversed, 1.0f);
    EXPECT_EQ(a.pixels, b.pixels);
    // Picture column 1 lands on x = 3 and column 2 on x = 4, with no scaling between them. The
    // target ends before x = 5, which keeps the black background.
    EXPECT_EQ(pixel(a, 3, 4), (Px{0, 255, 0, 255}));
    EXPECT_EQ(pixel(a, 4, 5), (Px{0, 0, 255, 255}));
    EXPECT_EQ(pixel(a, 5, 4), BLACK);
    // A zero-width rectangle is still drawn one pixel wide, a zero-width crop cut one picture pixel wide.
    const std::vector<Item> thin{item(Image{Box{7, 0, 7, 2}, stored.id, Box{2, 0, 2, 2}})};
    const RgbaBitmap c = render_items(image, thin, 1.0f);
    // The crop from 2 to 2 is widened to picture column 2, which is blue, and the target from 7 to
    // 7 to image column 7; column 8 must stay untouched.
    EXPECT_EQ(pixel(c, 7, 0), (Px{0, 0, 255, 255}));
    EXPECT_EQ(pixel(c, 8, 0), BLACK);
}

TEST(RenderItems, PictureIsResampledToItsRectangle) {
    const StoredPicture stored;
    const RgbaBitmap image = solid_image(40, 20, BLACK);
    const std::vector<Item> items{item(Image{Box{0, 0, 40, 20}, stored.id, Box{0, 0, 4, 2}})};
    const RgbaBitmap result = render_items(image, items, 1.0f);
    // Near the middle of each picture column its colour; Catmull-Rom mixes in a little of the neighbours.
    const std::pair<uint32_t, Px> expected[] = {
        {4, {255, 0, 0, 255}}, {14, {0, 255, 0, 255}}, {24, {0, 0, 255, 255}}, {35, WHITE}};
    for (const auto& [x, colour] : expected) {
        const Px p = pixel(result, x, 10);
        for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(p[ch], colour[ch], 12) << x;
    }
    EXPECT_EQ(pixel(result, 10, 0), pixel(result, 10, 19));  // resampled, not shifted
}

}  // namespace

// Only the pixels an item can reach are premultiplied and turned back; a stroke that reached past them would
// blend into straight pixels and come out wrong. On a translucent image every pixel shows the difference, so each
// case must equal the same shape drawn on a pixmap premultiplied whole. The cases reach furthest beyond their
// points: long miters, square caps, wide strokes at a scale, shapes running off the image.
TEST(RenderItems, DrawingOnlyWherePremultipliedGivesTheWholeImageResult) {
    RgbaBitmap image{64, 48, {}};
    // The colour products wrap at 256 through the casts, giving neighbouring pixels different
    // values. Alpha runs from 40 to 189, so no pixel is opaque or fully transparent, and a blend
    // into unconverted values would show anywhere.
    for (uint32_t i = 0; i < 64 * 48; ++i)
        image.pixels.insert(image.pixels.end(), {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13),
                                                 static_cast<uint8_t>(i * 3), static_cast<uint8_t>(40 + i % 150)});
    // The path is closed, so all four corners get joins; left open, the start corner would get
    // caps and differ from the Rect item.
    auto box_path = [](float x0, float y0, float x1, float y1) {
        Path path;
        path.move_to({x0, y0});
        path.line_to({x1, y0});
        path.line_to({x1, y1});
        path.line_to({x0, y1});
        path.close();
        return path;
    };
    // Each case describes one shape twice: as the item given to render_items, and as the path,
    // stroke and blend for the reference. The two descriptions must be kept in step when a case is
    // changed.
    struct Case {
        const char* name;
        Item item;
        float scale;
        Path path;
        StrokeStyle stroke;
        BlendMode blend;
    };
    const Color ink{30, 160, 90, 200};
    // A right-angled miter is about 1.41 times the stroke width, below the limit of 4, so the
    // corners stay pointed. At width 9 they reach 4.5 along each axis, about 6.4 diagonally,
    // beyond the rectangle's own corner.
    const Case cases[] = {
        {"mitred rectangle", item(Rect{Box{20, 14, 30, 30}}, ink, 9.0f), 1.0f, box_path(20, 14, 30, 30),
         StrokeStyle{9.0f, LineCap::Round, LineJoin::Miter, 4.0f}, BlendMode::SourceOver},
        {"mitred rectangle at scale 1.5", item(Rect{Box{8, 6, 20, 16}}, ink, 7.0f), 1.5f, box_path(8, 6, 20, 16),
         StrokeStyle{7.0f, LineCap::Round, LineJoin::Miter, 4.0f}, BlendMode::SourceOver},
        {"rectangle off the image", item(Rect{Box{-10, -10, 70, 20}}, ink, 5.0f), 1.0f, box_path(-10, -10, 70, 20),
         StrokeStyle{5.0f, LineCap::Round, LineJoin::Miter, 4.0f}, BlendMode::SourceOver},
    };
    for (const Case& c : cases) {
        // A new pixmap for each case, because it is drawn on and then moved into the conversion
        // back to an image.
        std::optional<Pixmap> whole = premultiplied_pixmap(image);
        ASSERT_TRUE(whole);
        const std::optional<Path> path = finished_path(c.path);
        ASSERT_TRUE(path);
        // The path stays in item coordinates and the transform enlarges the stroke with it, so
        // width 7 at scale 1.5 is drawn 10.5 pixels wide.
        stroke_path(*whole, *path, c.stroke, Paint{c.item.color, true, c.blend}, scale_transform(c.scale));
        const RgbaBitmap expected = unpremultiply_to_image(std::move(*whole));
        const std::vector<Item> items{c.item};
        EXPECT_EQ(render_items(image, items, c.scale).pixels, expected.pixels) << c.name;
    }

    // A square-capped marker: two segments, at a slant, so the caps' corners stick out the furthest.
    Path marker;
    marker.move_to({10, 40});
    marker.line_to({40, 12});
    marker.line_to({50, 44});
    std::optional<Pixmap> whole = premultiplied_pixmap(image);
    // These are the settings a marker pen is expected to use: square caps, round joins and
    // multiply. The corner of a cap lies 5.5 × √2 ≈ 7.8 pixels from the end point, further than
    // half the width.
    stroke_path(*whole, *finished_path(marker), StrokeStyle{11.0f, LineCap::Square, LineJoin::Round, 4.0f},
                Paint{ink, true, BlendMode::Multiply}, scale_transform(1.0));
    const std::vector<Item> items{item(Pen{{{10, 40}, {40, 12}, {50, 44}}, true}, ink, 11.0f)};
    EXPECT_EQ(render_items(image, items, 1.0f).pixels, unpremultiply_to_image(std::move(*whole)).pixels)
        << "square-capped marker";
}
