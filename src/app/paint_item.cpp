#include "app/paint_item.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

#include "app/canvas_previews.h"
#include "render/shapes.h"
#include "render/text.h"

namespace {

constexpr Color BLUR_PLACEHOLDER{200, 204, 210, 200};
constexpr Color IMAGE_PLACEHOLDER{220, 222, 226, 255};
constexpr Color WHITE{255, 255, 255, 255};
constexpr Color ACCENT{0, 150, 155, 255};
constexpr uint8_t MARKER_ALPHA = 120;
// Largest distance in points between the true ellipse and its polyline.
constexpr float ELLIPSE_MAX_ERROR = 0.25f;

// Half-way cases away from zero, like the canvas's own rounding.
float round_away(float v) { return std::round(v); }

// Whole points between 0 and 255: 7.5 becomes 8 and 300 becomes 255.
float clamped_radius(float r) { return std::clamp(round_away(r), 0.0f, 255.0f); }

float axis_origin(float canvas_min, float canvas_max, float image_extent, float zoom, float pan) {
    const float canvas = canvas_max - canvas_min;
    if (canvas >= image_extent * zoom) return round_away((canvas_min + canvas_max) / 2.0f - image_extent * zoom / 2.0f);
    return round_away(canvas_min - pan);
}

struct Painter {
    const App& app;
    const CanvasView& view;
    const Item& item;
    std::vector<Shape>& out;

    // Item widths are in image pixels. The floor of one point keeps thin strokes visible when
    // zoomed out: width 3 at zoom 0.2 would be 0.6 and is drawn as 1.
    float stroke() const { return std::fmax(item.width * view.zoom, 1.0f); }
    // An entry whose texture is empty counts as no preview, so callers have one null test for both
    // cases. The pointer leads into the previews map and is meant for use within the current call.
    const PreviewEntry* preview() const {
        const auto& previews = app.document->previews;
        const auto found = previews.find(item.id);
        return found != previews.end() && found->second.texture ? &found->second : nullptr;
    }
    bool being_edited() const { return app.editing == item.id; }
    bool being_drawn() const {
        const Item* drawing = app.drag.drawing();
        return drawing && drawing->id == item.id;
    }
    // The stored corners in either order, as the screen rectangle from its smaller to its larger corner.
    std::pair<ImVec2, ImVec2> mapped_box(const Box& box) const {
        const Box b = normalized_box(box);
        return {view.map({b.x0, b.y0}), view.map({b.x1, b.y1})};
    }
    ImVec2 scaled(ImVec2 at, float width, float height) const {
        return {at.x + width * view.zoom, at.y + height * view.zoom};
    }
    // Marks each quad as premultiplied, which makes draw_shapes switch the blending around it when
    // it was given a callback.
    void quad(const PreviewEntry& entry, ImVec2 min, ImVec2 max, ImVec2 uv_min = {0, 0}, ImVec2 uv_max = {1, 1}) {
        out.push_back(shape::TexturedQuad{entry.texture.get(), min, max, uv_min, uv_max, true});
    }
    // A preview whose top-left corner follows the item, at the size the entry was rendered.
    void quad_at(const PreviewEntry& entry, Point pos) {
        // Only the position comes from the item. While an item is moved, its existing texture
        // therefore moves along, and after a change of content the entry keeps its old size until
        // it is replaced.
        const ImVec2 min = view.map(pos);
        quad(entry, min, scaled(min, entry.rect.width(), entry.rect.height()));
    }

    void operator()(const Pen& pen) {
        const Color color = pen.marker ? Color{item.color.r, item.color.g, item.color.b, MARKER_ALPHA} : item.color;
        if (pen.points.size() == 1) {
            out.push_back(shape::FilledCircle{view.map(pen.points[0]), stroke() / 2.0f, color});
        } else if (pen.points.size() > 1) {
            shape::Polyline line{{}, false, color, stroke()};
            line.points.reserve(pen.points.size());
            for (const Point p : pen.points) line.points.push_back(view.map(p));
            out.push_back(std::move(line));
        }
    }
    void operator()(const Arrow& arrow) {
        const ArrowShape geometry = arrow_shape(arrow.a, arrow.b, item.width);
        out.push_back(shape::Line{view.map(geometry.shaft_from), view.map(geometry.shaft_to), item.color, stroke()});
        std::vector<ImVec2> head;
        for (const Point p : geometry.head) head.push_back(view.map(p));
        out.push_back(shape::ConvexFill{head, item.color});
        out.push_back(shape::Polyline{std::move(head), true, item.color, std::fmax(stroke() / 2.0f, 1.0f)});
    }
    void operator()(const Rect& rect) {
        const auto [min, max] = mapped_box(rect.rect);
        const float radius = rect.rounded ? clamped_radius(view.zoom * rect_corner_radius(rect.rect, item.width)) : 0;
        out.push_back(shape::RectOutline{min, max, item.color, radius, stroke()});
    }
    void operator()(const Ellipse& ellipse) {
        const auto [min, max] = mapped_box(ellipse.rect);
        const ImVec2 centre{(min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f};
        const float rx = (max.x - min.x) / 2.0f;
        const float ry = (max.y - min.y) / 2.0f;
        // Enough segments that the chords stay within the error of the larger radius.
        const float r = std::fmax(std::fmax(rx, ry), ELLIPSE_MAX_ERROR * 2.0f);
        const float step = 2.0f * std::acos(std::fmax(1.0f - ELLIPSE_MAX_ERROR / r, -1.0f));
        const int segments = std::clamp(int(std::ceil(2.0f * std::numbers::pi_v<float> / step)), 12, 512);
        shape::Polyline line{{}, true, item.color, stroke()};
        line.points.reserve(size_t(segments));
        for (int i = 0; i < segments; ++i) {
            const float angle = 2.0f * std::numbers::pi_v<float> * float(i) / float(segments);
            line.points.push_back({centre.x + rx * std::cos(angle), centre.y + ry * std::sin(angle)});
        }
        out.push_back(std::move(line));
    }
    void operator()(const Cover& cover) {
        const auto [min, max] = mapped_box(cover.rect);
        out.push_back(shape::RectFill{min, max, item.color, 0.0f});
    }
    void operator()(const Blur& blur) {
        const PreviewEntry* entry = being_drawn() ? nullptr : preview();
        const RgbaBitmap* base = app.document->image.get();
        if (entry && base) {
            // A stale picture (the blur moved or resized while its new one is made) follows the item.
            if (const auto placed = blur_preview_placement(*entry, blur.rect, base->width, base->height)) {
                const FRect& r = placed->rect;
                quad(*entry, view.map({r.min_x, r.min_y}), view.map({r.max_x, r.max_y}), placed->uv_min,
                     placed->uv_max);
            }
            return;
        }
        const auto [min, max] = mapped_box(blur.rect);
        out.push_back(shape::RectFill{min, max, BLUR_PLACEHOLDER, 0.0f});
    }
    void operator()(const Text& text) {
        if (being_edited()) {
            const BoxSize size = text_box_size(text.text, text.size, text.boxed, cached_measure_text);
            const ImVec2 min = view.map(text.pos);
            const ImVec2 max = scaled(min, size.width, size.height);
            if (text.boxed) {
                const float radius = clamped_radius(0.35f * text.size * view.zoom);
                const float border = std::fmax(0.09f * text.size, 2.0f) * view.zoom;
                out.push_back(shape::RectFill{min, max, WHITE, radius});
                // Centred on a rectangle inset by half the border, so the border lies inside the box.
                const float inset = border / 2.0f;
                out.push_back(shape::RectOutline{
                    {min.x + inset, min.y + inset}, {max.x - inset, max.y - inset}, item.color, radius, border});
            } else {
                // A 1-point frame whose inner edge lies 2 points outside the box.
                const float out_by = 2.5f;
                out.push_back(shape::RectOutline{
                    {min.x - out_by, min.y - out_by}, {max.x + out_by, max.y + out_by}, ACCENT, 2.0f, 1.0f});
            }
            return;
        }
        if (const PreviewEntry* entry = preview()) quad_at(*entry, text.pos);
    }
    void operator()(const Callout& callout) {
        const BoxSize size = text_box_size(callout.text, callout.size, true, cached_measure_text);
        const Point box_max{callout.pos.x + size.width, callout.pos.y + size.height};
        if (const auto tail = callout_geometry(callout.pos, box_max, callout.tip, callout.size)) {
            std::vector<ImVec2> stem, head;
            for (const Point p : tail->stem) stem.push_back(view.map(p));
            for (const Point p : tail->head) head.push_back(view.map(p));
            out.push_back(shape::ConvexFill{std::move(stem), item.color});
            out.push_back(shape::ConvexFill{std::move(head), item.color});
        }
        if (const PreviewEntry* entry = being_edited() ? nullptr : preview()) {
            quad_at(*entry, callout.pos);
            return;
        }
        const ImVec2 min = view.map(callout.pos);
        out.push_back(shape::RectFill{min, scaled(min, size.width, size.height), item.color,
                                      clamped_radius(0.35f * callout.size * view.zoom)});
    }
    void operator()(const Image& image) {
        const auto [min, max] = mapped_box(image.rect);
        if (const PreviewEntry* entry = preview()) {
            // The entry spans the whole stored picture, so the crop over its size selects the visible part.
            const Box crop = normalized_box(image.crop);
            const float w = entry->rect.width();
            const float h = entry->rect.height();
            quad(*entry, min, max, {crop.x0 / w, crop.y0 / h}, {crop.x1 / w, crop.y1 / h});
            return;
        }
        out.push_back(shape::RectFill{min, max, IMAGE_PLACEHOLDER, 0.0f});
    }
};

ImU32 imgui_color(Color c) { return IM_COL32(c.r, c.g, c.b, c.a); }

// AddPolyline takes its scratch buffers from the stack (alloca, up to 40 bytes a point), so one pen stroke of
// 70 000 points overflows the executable's 2 MB stack. A longer path goes in runs of at most this many points that
// share their end points; a path that fits is drawn in one call as before, joins and all.
constexpr size_t POLYLINE_RUN_POINTS = 1024;

void add_polyline(ImDrawList* list, std::span<const ImVec2> points, ImU32 color, bool closed, float thickness) {
    if (points.size() <= POLYLINE_RUN_POINTS) {
        list->AddPolyline(points.data(), int(points.size()), color, closed ? ImDrawFlags_Closed : ImDrawFlags_None,
                          thickness);
        return;
    }
    for (size_t start = 0; start + 1 < points.size(); start += POLYLINE_RUN_POINTS - 1) {
        const size_t count = std::min(POLYLINE_RUN_POINTS, points.size() - start);
        list->AddPolyline(points.data() + start, int(count), color, ImDrawFlags_None, thickness);
    }
    if (closed) {
        const ImVec2 back_to_start[2]{points.back(), points.front()};
        list->AddPolyline(back_to_start, 2, color, ImDrawFlags_None, thickness);
    }
}

}  // namespace

CanvasView canvas_view(const App& app) {
    CanvasView view;
    view.zoom = app.zoom / PIXELS_PER_POINT;
    // Without an image there is nothing to centre, so the zoom is set and the origin stays at
    // zero.
    if (!app.document || !app.document->image) return view;
    const RgbaBitmap& image = *app.document->image;
    const FRect& canvas = app.canvas_rect;
    view.origin.x = axis_origin(canvas.min_x, canvas.max_x, float(image.width), view.zoom, app.pan[0]);
    view.origin.y = axis_origin(canvas.min_y, canvas.max_y, float(image.height), view.zoom, app.pan[1]);
    return view;
}

void paint_item(const App& app, const CanvasView& view, const Item& item, std::vector<Shape>& out) {
    if (!app.document) return;
    std::visit(Painter{app, view, item, out}, item.kind);
}

void draw_shapes(ImDrawList* list, std::span<const Shape> shapes, ImDrawCallback premultiplied_blend) {
    for (const Shape& s : shapes) {
        std::visit(
            [&](const auto& sh) {
                using S = std::decay_t<decltype(sh)>;
                if constexpr (std::is_same_v<S, shape::Polyline>) {
                    add_polyline(list, sh.points, imgui_color(sh.color), sh.closed, sh.thickness);
                } else if constexpr (std::is_same_v<S, shape::Line>) {
                    list->AddLine(sh.from, sh.to, imgui_color(sh.color), sh.thickness);
                } else if constexpr (std::is_same_v<S, shape::FilledCircle>) {
                    list->AddCircleFilled(sh.centre, sh.radius, imgui_color(sh.color));
                } else if constexpr (std::is_same_v<S, shape::RectOutline>) {
                    // AddRect strokes a path inset by half a pixel; widen by as much so the stroke is centred on
                    // the rectangle itself.
                    list->AddRect({sh.min.x - 0.5f, sh.min.y - 0.5f}, {sh.max.x + 0.5f, sh.max.y + 0.5f},
                                  imgui_color(sh.color), sh.rounding, ImDrawFlags_None, sh.thickness);
                } else if constexpr (std::is_same_v<S, shape::RectFill>) {
                    list->AddRectFilled(sh.min, sh.max, imgui_color(sh.color), sh.rounding);
                } else if constexpr (std::is_same_v<S, shape::ConvexFill>) {
                    list->AddConvexPolyFilled(sh.points.data(), int(sh.points.size()), imgui_color(sh.color));
                } else {
                    const bool wrap = sh.premultiplied && premultiplied_blend;
                    if (wrap) list->AddCallback(premultiplied_blend, nullptr);
                    list->AddImage(sh.texture, sh.min, sh.max, sh.uv_min, sh.uv_max, IM_COL32_WHITE);
                    if (wrap) list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
                }
            },
            s);
    }
}
