/*
 * Checks how an item becomes a list of shapes and how those shapes become ImGui geometry.
 * paint_item combines an item, the view's zoom and origin, and App state such as previews, the
 * item being typed and the current drag into Shape records; draw_shapes then writes such records
 * into a draw list. Most tests stop at the records, which can be compared as plain values, and the
 * last ones draw on a headless ImGui. Items are given in image pixels and expected at the origin
 * plus zoom times position.
 */
#include "app/paint_item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "model_fixture.h"
#include "render/text.h"

namespace {

constexpr Color RED{255, 0, 0, 255};

ImTextureID texture_id(uintptr_t n) { return reinterpret_cast<ImTextureID>(n); }

// rect is the area the texture covers in image coordinates, or for an image item the picture's
// full size. made_for is the item's rectangle in the blur test and stays at its default elsewhere.
void add_preview(Document& doc, uint64_t id, uintptr_t texture, FRect rect, Box made_for = {}) {
    doc.previews[id] = PreviewEntry{1, OwnedTexture(texture_id(texture), nullptr), rect, made_for};
}

class PaintTest : public ::testing::Test {
protected:
    App app;
    void SetUp() override {
        // This is a global that the view test changes, so each test starts from one pixel per
        // point.
        PIXELS_PER_POINT = 1.0f;
        put_document(app, solid_bitmap(200, 100, {0, 0, 0, 255}));
    }
    // Painted at zoom z with the image's origin at (0, 0).
    std::vector<Shape> paint(const Item& item, float z = 1.0f) {
        std::vector<Shape> out;
        paint_item(app, CanvasView{z, {0, 0}}, item, out);
        return out;
    }
    template <class S>
    S only(const std::vector<Shape>& shapes) {
        // A wrong count is recorded and the test goes on, but an empty list or another type throws
        // in the next line. The shape is returned by value, so it outlives the temporary list that
        // callers pass.
        EXPECT_EQ(shapes.size(), 1u);
        return std::get<S>(shapes.at(0));
    }
};

void expect_point(ImVec2 actual, ImVec2 expected, const std::string& what = "") {
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
}

TEST_F(PaintTest, TheViewCentresASmallImageAndFollowsThePanOfALargeOne) {
    struct Case {
        std::string name;
        FRect canvas;
        float zoom, pixels_per_point;
        std::array<float, 2> pan;
        ImVec2 origin;
        // The zoom divided by the pixels per point: 4 at 2 pixels per point gives 2.
        float z;
    };
    // The image is 200 × 100. A 1000 × 800 canvas gives (1000 - 200) / 2 = 400 and (800 - 100) / 2
    // = 350. In the second case the centring gives 400.75 and 0.5, rounded to 401 and 1. The third
    // starts at 10 - 5.4 = 4.6 and 20 - 2.5 = 17.5, rounded to 5 and 18. In the last the width of
    // 400 follows the pan, while the height of 200 still fits and is centred at 50.
    const std::vector<Case> cases = {
        {"centred on both axes, pan ignored", {0, 0, 1000, 800}, 1, 1, {37, 55}, {400, 350}, 1},
        {"centred, rounded half away from zero", {0.5f, 0, 1001, 101}, 1, 1, {0, 0}, {401, 1}, 1},
        {"larger than the canvas: min minus pan", {10, 20, 110, 70}, 1, 1, {5.4f, 2.5f}, {5, 18}, 1},
        {"zoom in points per pixel", {0, 0, 300, 300}, 2, 2, {0, 0}, {50, 100}, 1},
        {"zoomed past the canvas on one axis", {0, 0, 300, 300}, 4, 2, {30, 0}, {-30, 50}, 2},
    };
    for (const Case& c : cases) {
        app.canvas_rect = c.canvas;
        app.zoom = c.zoom;
        PIXELS_PER_POINT = c.pixels_per_point;
        app.pan = c.pan;
        const CanvasView view = canvas_view(app);
        EXPECT_FLOAT_EQ(view.zoom, c.z) << c.name;
        expect_point(view.origin, c.origin, c.name);
    }
}

TEST_F(PaintTest, ArrowHeadAndShaft) {
    struct Case {
        float length, width, z;
        // Both are in image pixels, the head as its length back from the tip; the checks multiply
        // them by z.
        float head, shaft_end;
    };
    // The shaft ends 0.7 of the head length before the tip: 0.7 × 12 = 8.4 and 0.7 × 28.2 = 19.74.
    // The short arrow's head begins at 20 - 12 = 8 and its shaft ends at 11.6, so the two overlap
    // and leave no gap at the base.
    for (const Case c :
         {Case{20, 6, 1, 12, 20 - 8.4f}, Case{100, 6, 1, 28.2f, 100 - 19.74f}, Case{100, 6, 2, 28.2f, 100 - 19.74f}}) {
        const std::vector<Shape> shapes = paint(test_item(Arrow{{0, 0}, {c.length, 0}}, RED, c.width), c.z);
        ASSERT_EQ(shapes.size(), 3u);
        const auto& shaft = std::get<shape::Line>(shapes[0]);
        expect_point(shaft.from, {0, 0});
        expect_point(shaft.to, {c.shaft_end * c.z, 0}, "shaft end");
        EXPECT_FLOAT_EQ(shaft.thickness, c.width * c.z);
        const auto& head = std::get<shape::ConvexFill>(shapes[1]);
        ASSERT_EQ(head.points.size(), 3u);
        expect_point(head.points[0], {c.length * c.z, 0}, "tip");
        const float base = (c.length - c.head) * c.z;
        const float half = 0.55f * c.head * c.z;
        expect_point(head.points[1], {base, half}, "head side");
        expect_point(head.points[2], {base, -half}, "head side");
        const auto& outline = std::get<shape::Polyline>(shapes[2]);
        EXPECT_TRUE(outline.closed);
        EXPECT_FLOAT_EQ(outline.thickness, c.width * c.z / 2.0f);
        EXPECT_EQ(outline.color, RED);
    }
}

TEST_F(PaintTest, RoundedRectangleRadius) {
    struct Case {
        Box rect;
        bool rounded;
        float z;
        float radius;
    };
    // A side of 10 limits the radius to half of it, 5, which grows with the zoom. The 200 × 200
    // rectangle has 22, so 33 at zoom 1.5; at zoom 20 it would be 440 and stops at 255. A side of
    // 0.9 leaves no rounding.
    for (const Case c :
         {Case{{0, 0, 10, 100}, true, 1, 5}, Case{{0, 0, 10, 100}, true, 2, 10}, Case{{0, 0, 200, 200}, true, 1.5f, 33},
          Case{{200, 200, 0, 0}, true, 1, 22}, Case{{0, 0, 200, 200}, false, 1, 0},
          Case{{0, 0, 200, 200}, true, 20, 255}, Case{{0, 0, 0.9f, 50}, true, 1, 0}}) {
        const auto& outline = only<shape::RectOutline>(paint(test_item(Rect{c.rect, c.rounded}, RED, 6), c.z));
        EXPECT_FLOAT_EQ(outline.rounding, c.radius) << c.rect.x1 << " at " << c.z;
        EXPECT_FLOAT_EQ(outline.thickness, 6 * c.z);
    }
}

TEST_F(PaintTest, ReversedRectanglesArePaintedNormalised) {
    const auto& outline = only<shape::RectOutline>(paint(test_item(Rect{{100, 90, 20, 10}, false})));
    expect_point(outline.min, {20, 10});
    expect_point(outline.max, {100, 90});
    const auto& fill = only<shape::RectFill>(paint(test_item(Cover{{100, 90, 20, 10}})));
    expect_point(fill.min, {20, 10});
    expect_point(fill.max, {100, 90});
    EXPECT_EQ(fill.rounding, 0.0f);
    // The box from (20, 10) to (100, 90) has its centre at (60, 50) and both radii 40, so each
    // point must satisfy the circle's equation after scaling.
    const auto& ellipse = only<shape::Polyline>(paint(test_item(Ellipse{{100, 90, 20, 10}})));
    for (const ImVec2 p : ellipse.points) {
        const float u = (p.x - 60) / 40, v = (p.y - 50) / 40;
        EXPECT_NEAR(u * u + v * v, 1.0f, 1e-4);
    }
}

TEST_F(PaintTest, PenStrokes) {
    // One point has no segment to draw, so the stroke becomes a dot.
    const auto& dot = only<shape::FilledCircle>(paint(test_item(Pen{{{10, 20}}, false}, RED, 6), 2));
    expect_point(dot.centre, {20, 40});
    EXPECT_FLOAT_EQ(dot.radius, 6.0f);  // diameter s = 6 × 2
    // A width of 0.1 at zoom 1 is raised to a thickness of 1.
    const auto& thin = only<shape::Polyline>(paint(test_item(Pen{{{0, 0}, {5, 5}, {9, 0}}, false}, RED, 0.1f)));
    EXPECT_FLOAT_EQ(thin.thickness, 1.0f);
    EXPECT_FALSE(thin.closed);
    EXPECT_EQ(thin.points.size(), 3u);
    EXPECT_TRUE(paint(test_item(Pen{{}, false})).empty());
    // A marker's alpha is set to 120, not scaled: 255 and 7 both end there.
    const auto& marker = only<shape::Polyline>(paint(test_item(Pen{{{0, 0}, {5, 5}}, true}, {10, 20, 30, 255})));
    EXPECT_EQ(marker.color, (Color{10, 20, 30, 120}));
    const auto& faint_marker = only<shape::Polyline>(paint(test_item(Pen{{{0, 0}, {5, 5}}, true}, {10, 20, 30, 7})));
    EXPECT_EQ(faint_marker.color.a, 120);
}

// An item colour with alpha 0 reaches every record of the vector kinds with alpha 0.
TEST_F(PaintTest, TransparentColourPaintsNothingVisible) {
    const Color clear{255, 255, 255, 0};
    // The pens are plain ones, since a marker's alpha does not follow the item's. The callout has
    // no preview, so its box too is painted in the item's colour.
    const std::vector<Item> items{test_item(Pen{{{0, 0}, {5, 5}}, false}, clear),
                                  test_item(Pen{{{1, 1}}, false}, clear),
                                  test_item(Arrow{{0, 0}, {50, 0}}, clear),
                                  test_item(Rect{{0, 0, 9, 9}, true}, clear),
                                  test_item(Ellipse{{0, 0, 9, 9}}, clear),
                                  test_item(Cover{{0, 0, 9, 9}}, clear),
                                  test_item(Callout{{0, 0}, {90, 90}, "a", 20}, clear)};
    for (const Item& item : items) {
        for (const Shape& s : paint(item)) {
            std::visit(
                [&](const auto& sh) {
                    // Shape types without a colour member are passed over at compile time; reading
                    // sh.color from them would not compile.
                    if constexpr (requires { sh.color; }) {
                        EXPECT_EQ(sh.color.a, 0) << item.kind.index();
                    }
                },
                s);
        }
    }
}

TEST_F(PaintTest, BlurShowsItsPreviewOnlyWhenReadyAndNotBeingDrawn) {
    const Item blur = test_item(Blur{{50, 40, 10, 20}, 8});
    const auto& placeholder = only<shape::RectFill>(paint(blur));
    EXPECT_EQ(placeholder.color, (Color{200, 204, 210, 200}));
    expect_point(placeholder.min, {10, 20});

    // The preview reaches 2 pixels beyond the blur on every side, and the quad takes the preview's
    // rectangle: 8 × 2 = 16 to 52 × 2 = 104 across.
    add_preview(*app.document, blur.id, 7, FRect{8, 18, 52, 42}, std::get<Blur>(blur.kind).rect);
    const auto& quad = only<shape::TexturedQuad>(paint(blur, 2));
    EXPECT_EQ(quad.texture, texture_id(7));
    expect_point(quad.min, {16, 36});
    expect_point(quad.max, {104, 84});
    EXPECT_TRUE(quad.premultiplied);

    // While this item is being drawn the placeholder returns, even though its preview is still
    // there.
    app.drag.state = DragState::Drawing{blur};
    EXPECT_NO_FATAL_FAILURE(only<shape::RectFill>(paint(blur)));
}

TEST_F(PaintTest, TextIsItsPreviewOrWhileTypedItsBoxAlone) {
    const Item plain = test_item(Text{{10, 10}, "Hallo", 20, false}, RED);
    const Item boxed = test_item(Text{{10, 10}, "Hallo", 20, true}, RED);
    EXPECT_TRUE(paint(plain).empty());  // no preview yet, not being typed

    add_preview(*app.document, plain.id, 9, FRect{10, 10, 60, 40});
    const auto& quad = only<shape::TexturedQuad>(paint(plain, 2));
    expect_point(quad.min, {20, 20});
    expect_point(quad.max, {120, 80});

    const BoxSize plain_size = text_box_size("Hallo", 20, false, measure_text);
    // Typing takes precedence over the preview added above. The frame stands 2.5 outside the
    // measured text box and has its own colour, not the item's.
    app.editing = plain.id;
    const auto& frame = only<shape::RectOutline>(paint(plain));
    EXPECT_EQ(frame.color, (Color{0, 150, 155, 255}));
    EXPECT_FLOAT_EQ(frame.thickness, 1.0f);
    expect_point(frame.min, {10 - 2.5f, 10 - 2.5f});
    expect_point(frame.max, {10 + plain_size.width + 2.5f, 10 + plain_size.height + 2.5f});

    const BoxSize boxed_size = text_box_size("Hallo", 20, true, measure_text);
    app.editing = boxed.id;
    const std::vector<Shape> box = paint(boxed, 2);
    // The fill comes first so that the border is painted over it.
    ASSERT_EQ(box.size(), 2u);
    const auto& fill = std::get<shape::RectFill>(box[0]);
    EXPECT_EQ(fill.color, (Color{255, 255, 255, 255}));
    EXPECT_FLOAT_EQ(fill.rounding, 14.0f);  // round(0.35 × 20 × 2)
    expect_point(fill.max, {20 + boxed_size.width * 2, 20 + boxed_size.height * 2});
    const auto& border = std::get<shape::RectOutline>(box[1]);
    EXPECT_FLOAT_EQ(border.thickness, 4.0f);  // max(1.8, 2) × 2
    expect_point(border.min, {22, 22});       // half the border inside the box
    EXPECT_EQ(border.color, RED);
}

TEST_F(PaintTest, CalloutTailUnderItsBoxOrPreview) {
    const Item callout = test_item(Callout{{0, 0}, {150, 20}, "a", 20}, RED);
    const std::vector<Shape> shapes = paint(callout);
    // Stem and head come before the box, which is therefore painted over the root of the tail.
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(std::get<shape::ConvexFill>(shapes[0]).points.size(), 4u);  // stem
    EXPECT_EQ(std::get<shape::ConvexFill>(shapes[1]).points.size(), 3u);  // head
    expect_point(std::get<shape::ConvexFill>(shapes[1]).points[0], {150, 20});
    const auto& box = std::get<shape::RectFill>(shapes[2]);
    EXPECT_EQ(box.color, RED);
    EXPECT_FLOAT_EQ(box.rounding, 7.0f);

    // The preview replaces the box alone, so the tail keeps its two places in front of it.
    add_preview(*app.document, callout.id, 11, FRect{0, 0, 30, 40});
    EXPECT_EQ(std::get<shape::TexturedQuad>(paint(callout).at(2)).texture, texture_id(11));
    app.editing = callout.id;
    EXPECT_NO_FATAL_FAILURE(std::get<shape::RectFill>(paint(callout).at(2)));

    // With the tip inside the box there is no tail to show, and the box is the only shape.
    const Item tip_inside = test_item(Callout{{0, 0}, {5, 5}, "a", 20}, RED);
    EXPECT_EQ(paint(tip_inside).size(), 1u);
}

TEST_F(PaintTest, ImageShowsItsCropOrAGreyPlaceholder) {
    const Item image = test_item(Image{{10, 20, 110, 70}, "pic", {50, 0, 150, 50}});
    const auto& placeholder = only<shape::RectFill>(paint(image));
    EXPECT_EQ(placeholder.color, (Color{220, 222, 226, 255}));
    // Here the preview's rectangle supplies the picture's size, 200 × 100, by which the crop is
    // divided: 50 / 200 = 0.25, 150 / 200 = 0.75 and 50 / 100 = 0.5. The place on the canvas comes
    // from the item.
    add_preview(*app.document, image.id, 13, FRect{0, 0, 200, 100});
    const auto& quad = only<shape::TexturedQuad>(paint(image));
    expect_point(quad.min, {10, 20});
    expect_point(quad.max, {110, 70});
    expect_point(quad.uv_min, {0.25f, 0});
    expect_point(quad.uv_max, {0.75f, 0.5f});
}

TEST_F(PaintTest, WithTheCanvasViewTheImagePositionIgnoresPanWhenCentred) {
    app.canvas_rect = FRect{0, 0, 1000, 800};
    std::vector<Shape> first, second;
    paint_item(app, canvas_view(app), test_item(Cover{{0, 0, 10, 10}}), first);
    app.pan = {120, -40};
    paint_item(app, canvas_view(app), test_item(Cover{{0, 0, 10, 10}}), second);
    expect_point(std::get<shape::RectFill>(first[0]).min, {400, 350});
    expect_point(std::get<shape::RectFill>(second[0]).min, {400, 350});
}

// Only its address matters: the test looks for it among the list's commands and does not render
// the list.
void fake_blend(const ImDrawList*, const ImDrawCmd*) {}

TEST_F(PaintTest, DrawShapesFillsADrawListAndWrapsPremultipliedTextures) {
    ImGuiHeadless imgui;
    ImGui::NewFrame();
    ImDrawList* list = ImGui::GetForegroundDrawList();
    const std::vector<Shape> shapes{
        shape::Polyline{{{0, 0}, {10, 0}, {10, 10}}, true, RED, 2},
        shape::Line{{0, 0}, {5, 5}, RED, 1},
        shape::FilledCircle{{5, 5}, 3, RED},
        shape::RectOutline{{0, 0}, {9, 9}, RED, 2, 1},
        shape::RectFill{{0, 0}, {9, 9}, RED, 0},
        shape::ConvexFill{{{0, 0}, {4, 0}, {0, 4}}, RED},
        shape::TexturedQuad{texture_id(5), {0, 0}, {8, 8}, {0, 0}, {1, 1}, true},
    };
    const int before = list->VtxBuffer.Size;
    draw_shapes(list, shapes, fake_blend);
    EXPECT_GT(list->VtxBuffer.Size, before);
    // One of the seven shapes is a premultiplied quad, so the callback must be in the list exactly
    // once.
    int callbacks = 0;
    for (const ImDrawCmd& cmd : list->CmdBuffer) callbacks += cmd.UserCallback == fake_blend;
    EXPECT_EQ(callbacks, 1);
    ImGui::EndFrame();
}

}  // namespace

namespace {

// A thick, anti-aliased stroke (the costliest road through ImGui) of this many points, drawn into a real frame.
void draw_stroke_of(size_t point_count) {
    ImGuiHeadless imgui;
    // Draw indices have 16 bits by default, so a list can pass 65,536 vertices only with an offset
    // per command, and a million points need far more.
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;  // as the OpenGL 3 back end says
    ImGui::NewFrame();
    shape::Polyline line{{}, false, RED, 6};
    line.points.reserve(point_count);
    // Points run in rows of 1000 and start over at y = 0 after 700 rows, which keeps the
    // coordinates small.
    for (size_t i = 0; i < point_count; ++i) line.points.push_back({float(i % 1000), float(i / 1000 % 700)});
    ImDrawList* list = ImGui::GetForegroundDrawList();
    const int before = list->VtxBuffer.Size;
    const std::vector<Shape> shapes{std::move(line)};
    draw_shapes(list, shapes);
    // Every segment is drawn: at least two vertices a point even for a textured anti-aliased line.
    EXPECT_GE(size_t(list->VtxBuffer.Size - before), 2 * (point_count - 1));
    ImGui::Render();
}

TEST(PaintLongStroke, AStrokeOfAMillionPointsDrawsWithoutExhaustingTheStack) {
    // ImGui's polyline keeps its scratch buffers on the stack: drawn in one call this overflows it.
    draw_stroke_of(1'000'000);
}

TEST(PaintLongStroke, AClosedPathIsClosedWhereverItIsCut) {
    for (const size_t count : {size_t{3}, size_t{1024}, size_t{1025}, size_t{70'000}}) {
        SCOPED_TRACE(count);
        ImGuiHeadless imgui;
        ImGui::NewFrame();
        std::vector<ImVec2> square;
        for (size_t i = 0; i < count; ++i) {
            // t runs from 0 to just under 4: its whole part is the side, 0 to 3, and the rest the
            // way along it. With 3 points, i = 1 gives t = 1.33, so side 1 and the point (100,
            // 33.3).
            const float t = float(i) / float(count) * 4.0f;  // around a 100 px square
            const float side = std::floor(t), along = (t - side) * 100.0f;
            const ImVec2 corners[4]{{along, 0}, {100, along}, {100 - along, 100}, {0, 100 - along}};
            square.push_back(corners[int(side)]);
        }
        const auto indices = [&](bool closed) {
            // A list made by hand has no draw command until it is reset. A new one for each call
            // keeps the two index counts apart.
            ImDrawList list(ImGui::GetDrawListSharedData());
            list._ResetForNewFrame();
            list.PushClipRectFullScreen();
            const std::vector<Shape> shapes{shape::Polyline{square, closed, RED, 1}};
            draw_shapes(&list, shapes);
            return list.IdxBuffer.Size;
        };
        // The closed path has one segment more, back to its start, however it was cut.
        EXPECT_GT(indices(true), indices(false));
        ImGui::EndFrame();
    }
}

}  // namespace
