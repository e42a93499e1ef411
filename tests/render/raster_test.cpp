/*
 * Checks the rasteriser by drawing small shapes into fresh pixmaps and reading single pixels back.
 * Most cases build a Path, pass it to fill_path or stroke_path with a Paint and a transform, and
 * compare alpha at points where the geometry gives the exact answer. Translucent paint is used
 * where a shape overlaps itself or is split into pieces, because painting a pixel twice would then
 * show as a higher alpha. The large cases sample both sides of borders where the work is divided.
 */
#include "render/raster.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using Px = std::array<uint8_t, 4>;

// Returns the stored bytes, which are premultiplied. x and y are not checked, so they must lie
// inside the pixmap.
Px pixel(const Pixmap& p, uint32_t x, uint32_t y) {
    const uint8_t* q = p.pixels.data() + (size_t{y} * p.width + x) * 4;
    return {q[0], q[1], q[2], q[3]};
}

// The value is written as it stands, so it must already be premultiplied: no colour channel above
// alpha. The size must be one that new_pixmap accepts, since the result is dereferenced at once.
Pixmap filled_pixmap(uint32_t w, uint32_t h, Px value) {
    Pixmap p = *new_pixmap(w, h);
    for (size_t i = 0; i < p.pixels.size(); i += 4) std::copy(value.begin(), value.end(), p.pixels.begin() + i);
    return p;
}

Path rect_path(float x0, float y0, float x1, float y1) {
    Path path;
    path.move_to({x0, y0});
    path.line_to({x1, y0});
    path.line_to({x1, y1});
    path.line_to({x0, y1});
    path.close();
    return path;
}

const Color RED{255, 0, 0, 255};

TEST(Pixmap, PremultiplyTruncatesAndUnpremultiplyRounds) {
    const RgbaBitmap image{3, 1, {200, 100, 50, 128, 10, 20, 30, 255, 90, 90, 90, 0}};
    const Pixmap pm = *premultiplied_pixmap(image);
    // 200 × 128 / 255 = 100.4 is stored as 100.
    EXPECT_EQ(pixel(pm, 0, 0), (Px{100, 50, 25, 128}));
    const RgbaBitmap back = unpremultiply_to_image(pm);
    // Going back, 100 × 255 / 128 = 199.2 gives 199, so the trip loses one step, while 50 gives
    // 99.6 and rounds to 100. With alpha 0 the colour cannot be recovered and comes back as zeros.
    EXPECT_EQ(back.pixels, (std::vector<uint8_t>{199, 100, 50, 128, 10, 20, 30, 255, 0, 0, 0, 0}));
}

TEST(Pixmap, RefusesZeroAndOverlongSizes) {
    EXPECT_FALSE(new_pixmap(0, 5));
    EXPECT_FALSE(new_pixmap(5, 0));
    EXPECT_FALSE(new_pixmap(MAX_PIXMAP_WIDTH + 1, 1));
}

TEST(FillPath, AntiAliasedRectangleCoversWholeAndHalfPixels) {
    Pixmap p = *new_pixmap(10, 10);
    // The right edge at 6.5 runs through the middle of column 6, hence an alpha near 128 there and
    // nothing in column 7.
    fill_path(p, rect_path(2, 2, 6.5f, 8), Paint{RED}, {});
    EXPECT_EQ(pixel(p, 3, 3), (Px{255, 0, 0, 255}));
    EXPECT_NEAR(pixel(p, 6, 3)[3], 128, 1);  // half covered
    EXPECT_EQ(pixel(p, 7, 3), (Px{0, 0, 0, 0}));
    EXPECT_EQ(pixel(p, 1, 3), (Px{0, 0, 0, 0}));
}

TEST(FillPath, AliasedFillPaintsPixelCentresOnly) {
    Pixmap p = *new_pixmap(10, 10);
    fill_path(p, rect_path(2.2f, 1.6f, 6.7f, 8.4f), Paint{RED, false}, {});
    for (uint32_t y = 0; y < 10; ++y) {
        for (uint32_t x = 0; x < 10; ++x) {
            // For the rows, centre 1.5 lies above the top edge 1.6 and 8.5 below the bottom edge
            // 8.4, which leaves rows 2 to 7.
            const bool inside = x >= 2 && x <= 6 && y >= 2 && y <= 7;  // centres x + 0.5 in [2.2, 6.7] …
            EXPECT_EQ(pixel(p, x, y)[3], inside ? 255 : 0) << x << ", " << y;
        }
    }
}

// Both rectangles run the same way round, so the winding number is 2 where they overlap. An
// even-odd rule would leave a hole there, and painting them one after the other would raise alpha
// from 128 to about 192.
TEST(FillPath, NonZeroWindingFillsOverlapsOnce) {
    Path path = rect_path(0, 0, 6, 6);
    const Path second = rect_path(3, 3, 9, 9);
    // Verbs and points are parallel streams, so both must be appended in the same order for the
    // second contour to find its own points.
    path.verbs.insert(path.verbs.end(), second.verbs.begin(), second.verbs.end());
    path.points.insert(path.points.end(), second.points.begin(), second.points.end());
    Pixmap p = *new_pixmap(10, 10);
    fill_path(p, path, Paint{Color{0, 0, 255, 128}}, {});
    EXPECT_EQ(pixel(p, 4, 4), pixel(p, 1, 1));
    EXPECT_EQ(pixel(p, 1, 1)[3], 128);
}

TEST(FillPath, ScaleTransformScalesCoordinates) {
    Pixmap p = *new_pixmap(20, 20);
    // The corners 1 and 4 become 4 and 16, so column 15 is the last one filled.
    fill_path(p, rect_path(1, 1, 4, 4), Paint{RED}, scale_transform(4.0));
    EXPECT_EQ(pixel(p, 4, 4)[3], 255);
    EXPECT_EQ(pixel(p, 15, 15)[3], 255);
    EXPECT_EQ(pixel(p, 16, 16)[3], 0);
}

TEST(StrokePath, SelfOverlapIsPaintedOnce) {
    // A zigzag that crosses itself, stroked translucently: the crossing is no darker than a single pass.
    Path path;
    path.move_to({2, 2});
    path.line_to({18, 18});
    path.line_to({18, 2});
    path.line_to({2, 18});
    Pixmap p = *new_pixmap(20, 20);
    stroke_path(p, path, StrokeStyle{4.0f}, Paint{Color{0, 0, 0, 100}}, {});
    // The diagonals cross at (10, 10), while (6, 6) lies on one of them. Two separate passes would
    // give about 161 at the crossing instead of 100.
    EXPECT_EQ(pixel(p, 10, 10)[3], 100);
    EXPECT_EQ(pixel(p, 6, 6)[3], 100);
}

TEST(StrokePath, LongStrokeRendersWholeAndUnited) {
    // 40000 points back and forth over the same rows: far more than one outline can hold.
    Path path;
    for (int i = 0; i < 40000; ++i) {
        const float x = static_cast<float>(i % 2 == 0 ? 5 : 95);
        // Each point is 0.002 below the last, so the rows are passed over thousands of times while
        // y goes from 10 to just under 90.
        const float y = 10.0f + static_cast<float>(i) * (80.0f / 40000.0f);
        if (i == 0) path.move_to({x, y});
        else path.line_to({x, y});
    }
    Pixmap p = *new_pixmap(100, 100);
    stroke_path(p, path, StrokeStyle{6.0f}, Paint{Color{0, 0, 0, 90}}, {});
    for (uint32_t y : {12u, 50u, 88u}) EXPECT_EQ(pixel(p, 50, y)[3], 90) << y;
    // Half the width is 3, so the stroke ends near row 93 and row 97 stays empty.
    EXPECT_EQ(pixel(p, 50, 97)[3], 0);
}

TEST(StrokePath, StrokedInChunksLooksLikeOneStroke) {
    // The same slanted line as 2 points and as 200 (stroked in chunks, caps added to the end chunks). Segments of
    // about 3 pixels: far shorter ones would turn their ends by FreeType's 1/64-pixel grid.
    for (LineCap cap : {LineCap::Round, LineCap::Square, LineCap::Butt}) {
        Path two, many;
        two.move_to({10.0f, 20.0f});
        two.line_to({590.0f, 45.0f});
        many.move_to({10.0f, 20.0f});
        for (int i = 1; i < 200; ++i) {
            const float t = static_cast<float>(i) / 199.0f;
            many.line_to({10.0f + 580.0f * t, 20.0f + 25.0f * t});
        }
        Pixmap a = *new_pixmap(600, 60), b = *new_pixmap(600, 60);
        const StrokeStyle style{9.0f, cap, LineJoin::Round};
        stroke_path(a, two, style, Paint{Color{0, 0, 0, 200}}, {});
        stroke_path(b, many, style, Paint{Color{0, 0, 0, 200}}, {});
        int worst = 0;
        // Comparing alpha is enough: the paint is black, so the colour channels are 0 in both
        // images.
        for (size_t i = 3; i < a.pixels.size(); i += 4) worst = std::max(worst, std::abs(a.pixels[i] - b.pixels[i]));
        EXPECT_LE(worst, 6) << static_cast<int>(cap);
    }
}

// Both points are equal, so the segment has no direction and the caps alone decide what appears.
// At width 8 the square covers 6 to 14 on both axes, and the disc has radius 4. The nearest corner
// of pixel (6, 6) to the centre is (7, 7), 4.24 away, so the disc misses it altogether.
TEST(StrokePath, DotsForContoursWithoutLength) {
    Path path;
    path.move_to({10, 10});
    path.line_to({10, 10});
    Pixmap round = *new_pixmap(20, 20), square = *new_pixmap(20, 20), butt = *new_pixmap(20, 20);
    stroke_path(round, path, StrokeStyle{8.0f, LineCap::Round}, Paint{RED}, {});
    stroke_path(square, path, StrokeStyle{8.0f, LineCap::Square}, Paint{RED}, {});
    stroke_path(butt, path, StrokeStyle{8.0f, LineCap::Butt}, Paint{RED}, {});
    EXPECT_EQ(pixel(round, 10, 10)[3], 255);
    EXPECT_EQ(pixel(round, 6, 6)[3], 0);     // outside the disc
    EXPECT_EQ(pixel(square, 6, 6)[3], 255);  // inside the square's corner
    EXPECT_EQ(pixel(butt, 10, 10)[3], 0);
}

TEST(StrokePath, FarCoordinatesAndWideImagesStillDraw) {
    Path path;
    path.move_to({-1.0e7f, 1.0f});
    path.line_to({1.0e7f, 1.0f});
    Pixmap p = *new_pixmap(40000, 3);  // wider than a tile and than FreeType's span coordinates
    stroke_path(p, path, StrokeStyle{2.0f, LineCap::Butt}, Paint{RED}, {});
    // The columns are paired on both sides of 16384 and 32768, and the two image edges are
    // included.
    for (uint32_t x : {0u, 16383u, 16384u, 32767u, 32768u, 39999u}) EXPECT_EQ(pixel(p, x, 1)[3], 255) << x;
    EXPECT_EQ(pixel(p, 20000, 2)[3], 0);
}

TEST(StrokePath, LongClosedContourIsOneRingWithoutSeams) {
    // 300 sides: stroked in chunks, including the join where the contour closes.
    Path ring;
    for (int i = 0; i < 300; ++i) {
        const double angle = 2.0 * 3.14159265358979 * i / 300.0;
        const PathPoint p{static_cast<float>(50 + 40 * std::cos(angle)), static_cast<float>(50 + 40 * std::sin(angle))};
        if (i == 0) ring.move_to(p);
        else ring.line_to(p);
    }
    ring.close();
    Pixmap p = *new_pixmap(100, 100);
    stroke_path(p, ring, StrokeStyle{6.0f, LineCap::Butt, LineJoin::Miter}, Paint{Color{0, 0, 0, 100}}, {});
    // The ring covers radii 47 - 10 + 0 = 37 to 43. An alpha of exactly 100 rules out both a gap
    // and a second pass where chunks meet, including at the start point near (90, 50).
    for (auto [x, y] : {std::pair{90u, 50u}, {89u, 49u}, {10u, 50u}, {50u, 90u}, {50u, 10u}}) {
        EXPECT_EQ(pixel(p, x, y)[3], 100) << x << ", " << y;
    }
    EXPECT_EQ(pixel(p, 50, 50)[3], 0);
}

TEST(StrokePath, TallImagesAreDrawnAcrossTiles) {
    // A translucent stroke down a 9000-row image: the same on every row, at tile borders too.
    Path line;
    line.move_to({5.0f, 0.0f});
    for (int i = 1; i <= 300; ++i)
        line.line_to({5.0f + static_cast<float>(i % 2) * 0.001f, 30.0f * static_cast<float>(i)});
    Pixmap p = *new_pixmap(10, 9000);
    stroke_path(p, line, StrokeStyle{4.0f, LineCap::Butt}, Paint{Color{0, 0, 0, 100}}, {});
    // Rows 4095 and 4096, and 8191 and 8192, lie on either side of a tile border; a seam or a
    // double pass there would change the alpha.
    for (uint32_t y : {1u, 4095u, 4096u, 8191u, 8192u, 8998u}) EXPECT_EQ(pixel(p, 5, y)[3], 100) << y;
}

TEST(FillPath, FarCornersAreCutWithoutChangingTheShape) {
    // A triangle with one corner ten million pixels away still fills the half of the pixmap below its edge.
    Path triangle;
    triangle.move_to({0, 0});
    triangle.line_to({1.0e7f, 1.0e7f});
    triangle.line_to({0, 1.0e7f});
    triangle.close();
    Pixmap p = *new_pixmap(40, 40);
    fill_path(p, triangle, Paint{RED}, {});
    // The long edge is the diagonal x = y, and the filled side is where y is greater than x.
    EXPECT_EQ(pixel(p, 5, 30)[3], 255);
    EXPECT_EQ(pixel(p, 30, 5)[3], 0);
    EXPECT_NEAR(pixel(p, 20, 20)[3], 128, 2);  // on the diagonal
}

TEST(StrokePath, MiterJoinsUpToTheLimit) {
    // A right angle (miter ratio √2) keeps its sharp corner; a 10° spike (ratio 11.5) is bevelled at limit 4.
    Path corner;
    corner.move_to({5, 25});
    corner.line_to({25, 25});
    corner.line_to({25, 45});
    Pixmap p = *new_pixmap(60, 60);
    stroke_path(p, corner, StrokeStyle{8.0f, LineCap::Butt, LineJoin::Miter}, Paint{RED}, {});
    // The miter fills the square from (25, 21) to (29, 25). A bevel would cut this pixel off, and
    // a round join of radius 4 would not reach its centre, 4.3 away.
    EXPECT_EQ(pixel(p, 28, 22)[3], 255);  // the miter's corner square
    Path spike;
    spike.move_to({5, 10});
    spike.line_to({55, 10});
    spike.line_to({5, 10 + 50 * std::tan(10.0f * 3.14159265f / 180.0f)});
    Pixmap q = *new_pixmap(70, 30);
    stroke_path(q, spike, StrokeStyle{4.0f, LineCap::Butt, LineJoin::Miter}, Paint{RED}, {});
    // A bevel ends within 2 pixels of the corner at x = 55, so 62 is clear of it but well within a
    // miter.
    EXPECT_EQ(pixel(q, 62, 10)[3], 0);  // a miter would reach about x = 78
}

TEST(Blend, MultiplyKeepsBlackAndGivesTheColourOverWhite) {
    Pixmap white = filled_pixmap(4, 4, {255, 255, 255, 255}), black = filled_pixmap(4, 4, {0, 0, 0, 255});
    const Paint marker{Color{255, 220, 0, 255}, true, BlendMode::Multiply};
    fill_path(white, rect_path(0, 0, 4, 4), marker, {});
    fill_path(black, rect_path(0, 0, 4, 4), marker, {});
    // Multiply scales the two colours by each other: 255 × 220 / 255 = 220 over white, and 0 over
    // black whatever the marker colour.
    EXPECT_EQ(pixel(white, 1, 1), (Px{255, 220, 0, 255}));
    EXPECT_EQ(pixel(black, 1, 1), (Px{0, 0, 0, 255}));
}

TEST(DrawPixmap, SourceOverAtAnOffsetClipped) {
    Pixmap target = filled_pixmap(4, 4, {0, 0, 200, 255});
    const Pixmap image = filled_pixmap(3, 3, {100, 0, 0, 128});
    // The offset puts image columns 0 and 1 on target columns 2 and 3, and image rows 1 and 2 on
    // target rows 0 and 1. The rest falls outside and must be dropped without wrapping round to
    // other rows.
    draw_pixmap(target, image, 2, -1);
    EXPECT_EQ(pixel(target, 1, 0), (Px{0, 0, 200, 255}));
    EXPECT_EQ(pixel(target, 2, 0), (Px{100, 0, 100, 255}));  // 200 × 127 / 255 = 99.6
    EXPECT_EQ(pixel(target, 3, 1), (Px{100, 0, 100, 255}));
    EXPECT_EQ(pixel(target, 3, 2), (Px{0, 0, 200, 255}));
}

}  // namespace
