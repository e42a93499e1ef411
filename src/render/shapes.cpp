/*
 * Turns the corners, end points and widths of annotation shapes into geometry to draw. The callout
 * tail and the arrow are plain points, placed along a unit direction and its perpendicular, while
 * the rounded rectangle and the oval are cubic paths that end in finished_path. The functions
 * share no state.
 */
#include "render/shapes.h"

#include <cmath>

std::optional<CalloutTail> callout_geometry(Point box_min, Point box_max, Point tip, float size) {
    const bool inside = box_min.x < tip.x && tip.x < box_max.x && box_min.y < tip.y && tip.y < box_max.y;
    if (inside) return std::nullopt;
    const Point c{(box_min.x + box_max.x) / 2.0f, (box_min.y + box_max.y) / 2.0f};
    const Point v{tip.x - c.x, tip.y - c.y};
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // An empty box has no strict inside, so a tip on its centre gets this far. Written as a
    // negation, the test refuses a NaN length too.
    if (!(length >= 1.0f)) return std::nullopt;
    const Point d{v.x / length, v.y / length};
    const Point p{-d.y, d.x};
    const float k = 0.28f * size, m = 0.72f * size;
    // Size 20 with the tip 100 pixels away gives a head min(50, 24) = 24 long; below 48 pixels the
    // head takes half the length.
    const float head_length = std::fmin(0.5f * length, 1.2f * size);
    const Point n{tip.x - head_length * d.x, tip.y - head_length * d.y};
    auto offset = [&](Point from, float along) { return Point{from.x + along * p.x, from.y + along * p.y}; };
    return CalloutTail{{offset(c, k), offset(n, k), offset(n, -k), offset(c, -k)}, {tip, offset(n, m), offset(n, -m)}};
}

ArrowShape arrow_shape(Point a, Point b, float width) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    // The floor keeps a == b from dividing by zero: the direction becomes (0, 0) and every point
    // falls on b.
    const float length = std::fmax(std::sqrt(dx * dx + dy * dy), 0.001f);
    const Point d{dx / length, dy / length};
    // Width 4 gives a head 21.8 long, or 60 % of the arrow when that is shorter. The shaft stops
    // 0.7 h before the tip, so it overlaps the head and leaves no gap.
    const float h = std::fmin(3.2f * width + 9.0f, 0.6f * length);
    const Point q{b.x - h * d.x, b.y - h * d.y};
    const float half = 0.55f * h;
    return ArrowShape{a,
                      {b.x - 0.7f * h * d.x, b.y - 0.7f * h * d.y},
                      {b, Point{q.x - half * d.y, q.y + half * d.x}, Point{q.x + half * d.y, q.y - half * d.x}}};
}

float rect_corner_radius(const Box& rect, float width) {
    // Width 4 asks for 18, but a 100 × 30 rect caps it at 15. The corners may come in either
    // order.
    return std::fmin(std::fmin(2.0f * width + 10.0f, std::abs(rect.x1 - rect.x0) / 2.0f),
                     std::abs(rect.y1 - rect.y0) / 2.0f);
}

std::optional<Path> rounded_rect_path(float x0, float y0, float x1, float y1, float radius) {
    const float r = radius, k = 0.5523f * radius;
    Path path;
    path.move_to({x0 + r, y0});
    path.line_to({x1 - r, y0});
    path.cubic_to({x1 - r + k, y0}, {x1, y0 + r - k}, {x1, y0 + r});
    path.line_to({x1, y1 - r});
    path.cubic_to({x1, y1 - r + k}, {x1 - r + k, y1}, {x1 - r, y1});
    path.line_to({x0 + r, y1});
    path.cubic_to({x0 + r - k, y1}, {x0, y1 - r + k}, {x0, y1 - r});
    path.line_to({x0, y0 + r});
    path.cubic_to({x0, y0 + r - k}, {x0 + r - k, y0}, {x0 + r, y0});
    path.close();
    return finished_path(std::move(path));
}

std::optional<Path> oval_path(float x0, float y0, float x1, float y1) {
    // Eight cubic arcs of 45°: within a millionth of the radius of the true ellipse even for huge ovals, where four
    // quarter arcs would be off by 0.03 %.
    const double cx = (double{x0} + x1) / 2.0, cy = (double{y0} + y1) / 2.0;
    const double rx = (double{x1} - x0) / 2.0, ry = (double{y1} - y0) / 2.0;
    constexpr double PI = 3.14159265358979323846;
    const double k = 4.0 / 3.0 * std::tan(PI / 16.0);
    auto at = [&](double angle, double along) {
        // The point at angle, moved `along` radii on the tangent (y down: angle grows towards the bottom).
        const double c = std::cos(angle), s = std::sin(angle);
        return PathPoint{static_cast<float>(cx + rx * (c - along * s)), static_cast<float>(cy + ry * (s + along * c))};
    };
    Path path;
    const PathPoint start = at(0.0, 0.0);
    path.move_to(start);
    for (int i = 0; i < 8; ++i) {
        const double from = i * PI / 4.0, to = (i + 1) * PI / 4.0;
        // The last arc reuses the start point, since the rounded cos and sin of 2π might miss it
        // slightly.
        path.cubic_to(at(from, k), at(to, -k), i == 7 ? start : at(to, 0.0));
    }
    path.close();
    return finished_path(std::move(path));
}
