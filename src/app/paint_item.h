#pragma once
// The on-screen painter of annotation items: paint_item turns one item into plain shape records in GUI points at
// the current view, and draw_shapes hands such a list to an ImDrawList. The geometry is thereby testable without
// a GPU. Colours in the records are straight alpha, as ImGui blends them.
#include <imgui.h>

#include <span>
#include <variant>
#include <vector>

#include "annotation/item.h"
#include "app/app.h"

// Where the image lies on screen: a point p in image pixels is painted at p × zoom + origin, in GUI points.
struct CanvasView {
    float zoom = 1.0f;  // GUI points per image pixel
    ImVec2 origin;
    ImVec2 map(Point p) const { return {p.x * zoom + origin.x, p.y * zoom + origin.y}; }
};

// The canvas's mapping: per axis the image is centred (origin rounded) when the canvas is at least as large as
// the zoomed image, else it starts at the canvas minimum minus the pan. Needs an open document.
CanvasView canvas_view(const App& app);

namespace shape {
struct Polyline {
    std::vector<ImVec2> points;
    bool closed = false;
    Color color;
    float thickness = 1.0f;
};
struct Line {
    ImVec2 from, to;
    Color color;
    float thickness = 1.0f;
};
struct FilledCircle {
    ImVec2 centre;
    float radius = 0.0f;
    Color color;
};
// The stroke is centred on the rectangle given.
struct RectOutline {
    ImVec2 min, max;
    Color color;
    float rounding = 0.0f;
    float thickness = 1.0f;
};
struct RectFill {
    ImVec2 min, max;
    Color color;
    float rounding = 0.0f;
};
struct ConvexFill {
    std::vector<ImVec2> points;
    Color color;
};
// A texture stretched over min–max, white tint.
struct TexturedQuad {
    ImTextureID texture = nullptr;
    ImVec2 min, max;
    ImVec2 uv_min{0.0f, 0.0f}, uv_max{1.0f, 1.0f};
    bool premultiplied = false;  // the pixels were premultiplied on upload and need premultiplied blending
};
}  // namespace shape

using Shape = std::variant<shape::Polyline, shape::Line, shape::FilledCircle, shape::RectOutline, shape::RectFill,
                           shape::ConvexFill, shape::TexturedQuad>;

// Appends the shapes of one item at the view (an open document is needed; without one nothing is added); callers
// compute the view once for many items. Preview textures come from Document.previews; nothing is made or changed
// here.
void paint_item(const App& app, const CanvasView& view, const Item& item, std::vector<Shape>& out);

// Draws the shapes in order. A premultiplied texture is wrapped in premultiplied_blend (set by the renderer back
// end) and a reset of the render state; without one it is drawn as it is.
void draw_shapes(ImDrawList* list, std::span<const Shape> shapes, ImDrawCallback premultiplied_blend = nullptr);
