/*
 * Checks the geometry of annotation items without a window or a font: ids, moving, bounds, text
 * boxes, handles, resizing, cropping, comparing and copying. Text sizes come from measuring
 * functions handed in by the tests, so the expected numbers can be worked out by hand. Table tests
 * name the running row with SCOPED_TRACE and compare through expect_box. The handle codes listed
 * by item_handles are the ones resize_by_handle takes: 0 to 3 drag a corner, 20 to 23 drag an edge
 * and change the crop with it.
 */
#include "annotation/item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// A stand-in font: every byte 0.5 × size wide, lines 1.25 × size apart.
TextExtent fake_measure(std::string_view text, float size) {
    // The line count starts at 1, so a text without a line break, even an empty one, is one line
    // high.
    TextExtent extent{0.0f, 1, 1.25f * size};
    float line = 0.0f;
    for (const char c : text) {
        if (c == '\n') {
            ++extent.line_count;
            line = 0.0f;
        } else {
            line += 0.5f * size;
        }
        // The widest line counts, not the last: "ab\nc" at size 20 has lines of 20 and 10, which
        // gives width 20 and two lines of 25.
        extent.width = std::fmax(extent.width, line);
    }
    return extent;
}

// Holds the text of the latest recording_measure call, as a copy, since the view passed in need
// not outlive that call. Read it right after the call under test.
std::string LAST_MEASURED;
TextExtent recording_measure(std::string_view text, float size) {
    LAST_MEASURED = text;
    return measure_without_font(text, size);
}

Item item_of(Kind kind, float width = 4.0f) { return Item{std::move(kind), {255, 0, 0, 255}, width, 1}; }

// EXPECT_FLOAT_EQ allows for rounding in the last digits and goes on after a mismatch, so all four
// edges are reported. A NaN edge fails, because NaN equals nothing.
void expect_box(const Box& actual, const Box& expected) {
    EXPECT_FLOAT_EQ(actual.x0, expected.x0);
    EXPECT_FLOAT_EQ(actual.y0, expected.y0);
    EXPECT_FLOAT_EQ(actual.x1, expected.x1);
    EXPECT_FLOAT_EQ(actual.y1, expected.y1);
}

TEST(ItemIds, EveryNewItemGetsAFreshRisingId) {
    const Item first = new_item(Arrow{}, {}, 1.0f);
    const Item second = new_item(Arrow{}, {}, 1.0f);
    EXPECT_NE(first.id, 0u);
    EXPECT_LT(first.id, second.id);
}

TEST(KindTranslate, MovesEveryPointAndStoresRectanglesNormalised) {
    // The corners are given in reverse on purpose. Moved by (5, 0) they are (15, 10) and (5, 0),
    // and the stored result is sorted to (5, 0, 15, 10).
    Kind rect = Rect{{10, 10, 0, 0}, true};
    kind_translate(rect, 5, 0);
    EXPECT_EQ(std::get<Rect>(rect), (Rect{{5, 0, 15, 10}, true}));

    // The crop is reversed too and must come back exactly so: moving the picture neither shifts
    // nor sorts it.
    Kind image = Image{{20, 20, 10, 10}, "abc", {8, 0, 0, 4}};
    kind_translate(image, 1, 2);
    EXPECT_EQ(std::get<Image>(image), (Image{{11, 12, 21, 22}, "abc", {8, 0, 0, 4}}));  // the crop stays

    Kind pen = Pen{{{0, 0}, {1, 2}}, false};
    kind_translate(pen, -1, 1);
    EXPECT_EQ(std::get<Pen>(pen).points, (std::vector<Point>{{-1, 1}, {0, 3}}));

    Kind callout = Callout{{0, 0}, {5, 5}, "x", 20};
    kind_translate(callout, 2, 3);
    EXPECT_EQ(std::get<Callout>(callout).pos, (Point{2, 3}));
    EXPECT_EQ(std::get<Callout>(callout).tip, (Point{7, 8}));
}

TEST(ItemBounds, PerKind) {
    struct Case {
        const char* name;
        Item item;
        Box expected;
    };
    // The width reaches the box for arrows and pens but not for rectangles, pictures or text. NaN
    // is skipped per coordinate, not per point: (NaN, 2) and (5, NaN) still give x = 5 and y = 2,
    // which half of width 2 grows to (4, 1, 6, 3).
    const Case cases[] = {
        {"arrow grows by the whole width", item_of(Arrow{{0, 0}, {10, 0}}, 4), {-4, -4, 14, 4}},
        {"pen grows by half the width", item_of(Pen{{{1, 2}, {5, -3}}, false}, 4), {-1, -5, 7, 4}},
        {"pen skips a NaN coordinate", item_of(Pen{{{NaN, 2}, {5, NaN}}, false}, 2), {4, 1, 6, 3}},
        {"rect normalised, not grown", item_of(Rect{{10, 20, 0, 5}, false}, 8), {0, 5, 10, 20}},
        {"blur", item_of(Blur{{3, 4, 1, 2}, 10}), {1, 2, 3, 4}},
        {"image", item_of(Image{{50, 0, 0, 25}, "a", {}}), {0, 0, 50, 25}},
        // Two bytes at size 20: 20 wide, one line of 25; padded (0.45, 0.28) × 20 on each side.
        {"boxed text", item_of(Text{{100, 50}, "ab", 20, true}), {100, 50, 100 + 20 + 18, 50 + 25 + 11.2f}},
        {"plain text", item_of(Text{{0, 0}, "ab\nc", 20, false}), {0, 0, 20 + 3.2f, 50 + 1.6f}},
        // Box (400, 60)–(438, 96.2) united with the tip, grown by 0.3 × 20.
        {"callout", item_of(Callout{{400, 60}, {350, 200}, "ab", 20}), {344, 54, 444, 206}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_box(item_bounds(c.item, fake_measure), c.expected);
    }
}

TEST(ItemBounds, EmptyPenStaysEmpty) {
    const Box box = item_bounds(item_of(Pen{}, 10), fake_measure);
    // Without points the box stays inverted and infinite, the neutral start of a minimum and
    // maximum search. Growing it by half the width changes nothing, since infinity minus 5 is
    // still infinity.
    EXPECT_EQ(box, (Box{INF, INF, -INF, -INF}));
}

TEST(TextBoxSize, WithoutFontEveryTextIsOneLine) {
    // The break in the text adds no second line here: the height is 24 for one line plus 11.2 of
    // padding. The width is the minimum of half the size, 10, plus 18.
    const BoxSize padded = text_box_size("two\nlines", 20, true, measure_without_font);
    EXPECT_FLOAT_EQ(padded.width, 28.0f);
    EXPECT_FLOAT_EQ(padded.height, 35.2f);
    const BoxSize plain = text_box_size("", 20, false, measure_without_font);
    EXPECT_FLOAT_EQ(plain.width, 10.0f + 3.2f);
    EXPECT_FLOAT_EQ(plain.height, 24.0f + 1.6f);
}

TEST(TextBoxSize, EmptyTextIsMeasuredAsABlank) {
    (void)text_box_size("", 20, true, recording_measure);
    EXPECT_EQ(LAST_MEASURED, " ");
    // At least half the size wide before padding, whatever the font says.
    EXPECT_FLOAT_EQ(text_box_size("", 20, true, fake_measure).width, 10.0f + 18.0f);
}

TEST(ItemHandles, PerKindInOrder) {
    using H = std::vector<Handle>;
    // Pens and texts have no handles, so the list is empty.
    EXPECT_EQ(item_handles(item_of(Pen{{{1, 1}}, false})), H{});
    EXPECT_EQ(item_handles(item_of(Text{{1, 1}, "x", 20, false})), H{});
    EXPECT_EQ(item_handles(item_of(Arrow{{1, 2}, {3, 4}})), (H{{10, {1, 2}}, {11, {3, 4}}}));
    EXPECT_EQ(item_handles(item_of(Callout{{0, 0}, {7, 8}, "x", 20})), (H{{12, {7, 8}}}));
    // The corners run clockwise from the top left of the sorted rectangle. Code 0 is therefore at
    // (0, 0) although the ellipse was given from (10, 20) to (0, 0). Pictures add the edge
    // middles, clockwise from the top.
    EXPECT_EQ(item_handles(item_of(Ellipse{{10, 20, 0, 0}})),
              (H{{0, {0, 0}}, {1, {10, 0}}, {2, {10, 20}}, {3, {0, 20}}}));
    EXPECT_EQ(item_handles(item_of(Image{{10, 20, 0, 0}, "a", {}})),
              (H{{0, {0, 0}}, {1, {10, 0}}, {2, {10, 20}}, {3, {0, 20}},
                 {20, {5, 0}}, {21, {10, 10}}, {22, {5, 20}}, {23, {0, 10}}}));
}

TEST(ResizeByCorner, Table) {
    struct Case {
        const char* name;
        Box rect;
        uint8_t code;
        Point pointer;
        bool shift;
        Box expected;
    };
    // The corner opposite the dragged one stays fixed. With ratio 2 and the pointer at (40, 40),
    // the candidates are 40 × 20 and 80 × 40, and the larger wins. Sides stop at 8, so the kept
    // ratio 2 gives 16 × 8. In the last row the ratio works out as 1000: height 20 gives width
    // 20000.
    const Case cases[] = {
        {"ratio kept, larger candidate wins", {0, 0, 100, 50}, 2, {40, 40}, false, {0, 0, 80, 40}},
        {"shift resizes freely", {0, 0, 100, 50}, 2, {40, 40}, true, {0, 0, 40, 40}},
        {"top-left from the bottom-right anchor", {0, 0, 100, 50}, 0, {60, 30}, true, {60, 30, 100, 50}},
        {"top-right", {0, 0, 100, 50}, 1, {150, -10}, true, {0, -10, 150, 50}},
        {"bottom-left, reversed corners", {100, 50, 0, 0}, 3, {-20, 70}, true, {-20, 0, 100, 70}},
        {"past the anchor with shift: 8 × 8", {0, 0, 100, 50}, 2, {-30, -30}, true, {0, 0, 8, 8}},
        {"past the anchor keeping ratio 2: 16 × 8", {0, 0, 100, 50}, 2, {-30, -30}, false, {0, 0, 16, 8}},
        {"past the anchor keeping ratio 1/2: 8 × 16", {0, 0, 50, 100}, 0, {90, 150}, false, {42, 84, 50, 100}},
        {"NaN pointer takes the minimum", {0, 0, 100, 50}, 2, {NaN, NaN}, true, {0, 0, 8, 8}},
        {"width 0 resizes freely instead of growing without end", {10, 10, 10, 60}, 2, {40, 40}, false,
         {10, 10, 40, 40}},
        {"height 0 keeps its capped ratio", {0, 0, 10, 0}, 2, {40, 20}, false, {0, 0, 20000, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Box rect = c.rect;
        Box crop{1, 2, 3, 4};
        resize_by_handle(rect, crop, c.code, c.pointer, c.shift, std::nullopt);
        expect_box(rect, c.expected);
        EXPECT_EQ(crop, (Box{1, 2, 3, 4}));
    }
}

TEST(ResizeByCorner, DegenerateRectanglesStayFinite) {
    // Each start strains the ratio: a zero side, zero by zero, a width so small that dividing by
    // it overflows, and a quotient beyond the float range. Just finiteness is checked, not the
    // resulting shape.
    const Box rects[] = {{0, 0, 0, 50}, {0, 0, 0, 0}, {0, 0, 1e-40f, 50}, {0, 0, 3e38f, 1e-30f}};
    for (const Box& start : rects) {
        for (uint8_t code = 0; code < 4; ++code) {
            Box rect = start;
            Box crop{};
            resize_by_handle(rect, crop, code, {500, 500}, false, std::nullopt);
            EXPECT_TRUE(std::isfinite(rect.x0) && std::isfinite(rect.y0) && std::isfinite(rect.x1) &&
                        std::isfinite(rect.y1))
                << "code " << int(code) << " from width " << start.x1;
        }
    }
}

TEST(CropByEdge, Table) {
    // A 200 × 100 picture drawn at half size; crop in picture pixels.
    const PictureSize picture{200, 100};
    struct Case {
        const char* name;
        Box rect, crop;
        uint8_t code;
        Point pointer;
        Box expected_rect, expected_crop;
    };
    // Two picture pixels lie under each drawn unit. Pulling the right edge to 60 thus cuts the
    // crop at 120, and 40 hidden pixels on the left allow 20 units of growth. In the last row the
    // rectangle is 5 wide: keeping 8 would need the left edge at -3, but nothing hidden lets it go
    // below 0, so it stays.
    const Case cases[] = {
        {"right edge of an uncropped picture cannot grow", {0, 0, 100, 50}, {0, 0, 200, 100}, 21, {150, 0},
         {0, 0, 100, 50}, {0, 0, 200, 100}},
        {"right edge left shows less", {0, 0, 100, 50}, {0, 0, 200, 100}, 21, {60, 0},
         {0, 0, 60, 50}, {0, 0, 120, 100}},
        {"right edge keeps 8 pixels", {0, 0, 100, 50}, {0, 0, 200, 100}, 21, {-50, 0},
         {0, 0, 8, 50}, {0, 0, 16, 100}},
        {"top edge down", {0, 0, 100, 50}, {0, 0, 200, 100}, 20, {0, 10}, {0, 10, 100, 50}, {0, 20, 200, 100}},
        {"left edge uncovers at most the hidden part", {20, 0, 100, 50}, {40, 0, 200, 100}, 23, {-100, 0},
         {0, 0, 100, 50}, {0, 0, 200, 100}},
        {"bottom edge uncovers the hidden part", {0, 0, 100, 40}, {0, 0, 200, 80}, 22, {0, 70},
         {0, 0, 100, 50}, {0, 0, 200, 100}},
        {"empty range leaves the edge", {0, 0, 5, 5}, {0, 0, 200, 100}, 23, {3, 0}, {0, 0, 5, 5}, {0, 0, 200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Box rect = c.rect;
        Box crop = c.crop;
        resize_by_handle(rect, crop, c.code, c.pointer, false, picture);
        expect_box(rect, c.expected_rect);
        expect_box(crop, c.expected_crop);
    }
}

TEST(CropByEdge, NeedsThePictureSizeButCornersDoNot) {
    Box rect{0, 0, 100, 50};
    Box crop{0, 0, 200, 100};
    // Without the picture size an edge drag has no limit to work with and changes nothing, so the
    // corner drag below starts from the same rectangle.
    resize_by_handle(rect, crop, 21, {60, 0}, false, std::nullopt);
    EXPECT_EQ(rect, (Box{0, 0, 100, 50}));
    resize_by_handle(rect, crop, 2, {40, 40}, true, std::nullopt);
    EXPECT_EQ(rect, (Box{0, 0, 40, 40}));
}

TEST(KindEq, ComparesVariantAndEveryField) {
    EXPECT_TRUE(kind_eq(Text{{1, 2}, "a", 20, true}, Text{{1, 2}, "a", 20, true}));
    EXPECT_FALSE(kind_eq(Text{{1, 2}, "a", 20, true}, Text{{1, 2}, "a", 20, false}));
    EXPECT_FALSE(kind_eq(Rect{{0, 0, 1, 1}, false}, Ellipse{{0, 0, 1, 1}}));
    // Coordinates compare as floats do: 0 equals -0, while NaN differs even from itself, so a pen
    // holding NaN is unequal to an identical one.
    EXPECT_TRUE(kind_eq(Cover{{0.0f, 0, 1, 1}}, Cover{{-0.0f, 0, 1, 1}}));
    EXPECT_FALSE(kind_eq(Pen{{{NaN, 0}}, false}, Pen{{{NaN, 0}}, false}));
    EXPECT_FALSE(kind_eq(Pen{{{0, 0}}, false}, Pen{{{0, 0}, {0, 0}}, false}));
}

TEST(KindClone, IsIndependentOfTheOriginal) {
    Kind original = Pen{{{1, 1}}, true};
    Kind copy = kind_clone(original);
    // Growing the original after the copy shows that the two do not share their point list.
    std::get<Pen>(original).points.push_back({2, 2});
    EXPECT_EQ(std::get<Pen>(copy).points.size(), 1u);
}

}  // namespace
