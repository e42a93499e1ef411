/*
 * Moves, measures and resizes annotation items by visiting the variant inside each one. Bounds
 * grow out of an inverted infinite box that takes in points one at a time, while text sizes come
 * from the measuring function the caller passes in. Handles are reported as codes with positions,
 * and for an Image the same codes come back with a pointer position to scale its rectangle or
 * shift its crop. The id counter is the only shared state.
 */
#include "annotation/item.h"

#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
// In image pixels, and a limit on the drawn rectangle only: the crop of an enlarged picture may
// become narrower than this.
constexpr float MIN_SIDE = 8.0f;

// Merges one lambda per kind into a single visitor. std::visit needs a match for each alternative,
// so a kind added to the variant does not compile until the visitors here handle it.
template <class... Fs> struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs> Overloaded(Fs...) -> Overloaded<Fs...>;

void translate_box(Box& box, float dx, float dy) {
    box = normalized_box({box.x0 + dx, box.y0 + dy, box.x1 + dx, box.y1 + dy});
}

void translate_point(Point& point, float dx, float dy) {
    point.x += dx;
    point.y += dy;
}

// fmin and fmax skip a NaN operand, which is what every bound here wants.
// Comparisons rather than fmin and fmax, which are library calls: the canvas takes the bounds of every stroke in
// every frame. A coordinate that is not a number is passed over by both.
void unite(Box& box, Point point) {
    box.x0 = point.x < box.x0 ? point.x : box.x0;
    box.y0 = point.y < box.y0 ? point.y : box.y0;
    box.x1 = point.x > box.x1 ? point.x : box.x1;
    box.y1 = point.y > box.y1 ? point.y : box.y1;
}

Box grown(const Box& box, float by) { return {box.x0 - by, box.y0 - by, box.x1 + by, box.y1 + by}; }

Box box_at(Point pos, BoxSize size) { return normalized_box({pos.x, pos.y, pos.x + size.width, pos.y + size.height}); }

void corner_handles(const Box& rect, std::vector<Handle>& out) {
    // Ordered first, so that the top-left code sits at the smallest x and y even when the box was
    // stored from another corner.
    const Box r = normalized_box(rect);
    out.push_back({HANDLE_TOP_LEFT, {r.x0, r.y0}});
    out.push_back({HANDLE_TOP_RIGHT, {r.x1, r.y0}});
    out.push_back({HANDLE_BOTTOM_RIGHT, {r.x1, r.y1}});
    out.push_back({HANDLE_BOTTOM_LEFT, {r.x0, r.y1}});
}

void resize_by_corner(Box& rect, uint8_t code, Point pointer, bool shift) {
    const Box r = normalized_box(rect);
    struct Anchor {
        Point at;
        float sx, sy;  // from the anchor towards the dragged corner
    };
    // The anchor is the corner opposite the dragged one and stays fixed. The last branch takes any
    // other code as bottom-left, so callers must pass 0 to 3.
    const Anchor anchor = code == HANDLE_TOP_LEFT    ? Anchor{{r.x1, r.y1}, -1.0f, -1.0f}
                          : code == HANDLE_TOP_RIGHT ? Anchor{{r.x0, r.y1}, +1.0f, -1.0f}
                          : code == HANDLE_BOTTOM_RIGHT ? Anchor{{r.x0, r.y0}, +1.0f, +1.0f}
                                                        : Anchor{{r.x1, r.y0}, -1.0f, +1.0f};
    // The sign makes a pull away from the anchor positive. A pointer dragged past the anchor gives
    // a negative length and is held at 8, so the box never flips over; a NaN pointer also ends at
    // 8.
    float w = std::fmax((pointer.x - anchor.at.x) * anchor.sx, MIN_SIDE);
    float h = std::fmax((pointer.y - anchor.at.y) * anchor.sy, MIN_SIDE);
    if (!shift) {
        const float ratio = (r.x1 - r.x0) / std::fmax(r.y1 - r.y0, 0.01f);
        // The side pulled further, relative to the ratio, decides. A 100 x 50 box dragged to w =
        // 120, h = 90 has ratio 2, so kept_w is max(120, 180) = 180 and kept_h is 90. Neither side
        // can end up smaller than it came in, so the 8 pixel minimum still holds.
        const float kept_w = std::fmax(w, h * ratio);
        const float kept_h = kept_w / ratio;
        // A picture of width 0 has ratio 0 and would get an infinite height; a degenerate ratio resizes freely.
        if (ratio > 0.0f && std::isfinite(ratio) && std::isfinite(kept_w) && std::isfinite(kept_h)) {
            w = kept_w;
            h = kept_h;
        }
    }
    rect = normalized_box(
        {anchor.at.x, anchor.at.y, anchor.at.x + anchor.sx * w, anchor.at.y + anchor.sy * h});
}

// The edge at coordinate follows target within [low, high]; the crop edge moves by the same distance in picture
// pixels. An empty range (a picture narrower than 8 pixels plus its hidden part) leaves the edge alone.
void move_edge(float& edge, float& crop_edge, float target, float low, float high, float scale) {
    // Written as a negated comparison so that a NaN limit also returns here.
    if (!(low <= high) || std::isnan(target)) return;
    const float moved = std::fmin(std::fmax(target, low), high);
    // Must run before edge is overwritten, because the distance is taken from the old position.
    crop_edge += (moved - edge) / scale;
    edge = moved;
}

void crop_by_edge(Box& rect, Box& crop, uint8_t code, Point pointer, PictureSize picture) {
    rect = normalized_box(rect);
    crop = normalized_box(crop);
    const auto W = static_cast<float>(picture.width);
    const auto H = static_cast<float>(picture.height);
    // Drawn pixels per picture pixel. With rect x from 100 to 300, crop x from 20 to 120 and a
    // picture 200 wide, sx is 2. The left edge may then go from 60, where the crop reaches 0, to
    // 292; a pointer at 80 moves crop.x0 from 20 to 10.
    const float sx = (rect.x1 - rect.x0) / std::fmax(crop.x1 - crop.x0, 0.01f);
    const float sy = (rect.y1 - rect.y0) / std::fmax(crop.y1 - crop.y0, 0.01f);
    switch (code) {
    case HANDLE_EDGE_TOP:
        move_edge(rect.y0, crop.y0, pointer.y, rect.y0 - crop.y0 * sy, rect.y1 - MIN_SIDE, sy);
        break;
    case HANDLE_EDGE_RIGHT:
        move_edge(rect.x1, crop.x1, pointer.x, rect.x0 + MIN_SIDE, rect.x1 + (W - crop.x1) * sx, sx);
        break;
    case HANDLE_EDGE_BOTTOM:
        move_edge(rect.y1, crop.y1, pointer.y, rect.y0 + MIN_SIDE, rect.y1 + (H - crop.y1) * sy, sy);
        break;
    case HANDLE_EDGE_LEFT:
        move_edge(rect.x0, crop.x0, pointer.x, rect.x0 - crop.x0 * sx, rect.x1 - MIN_SIDE, sx);
        break;
    default: return;
    }
    // The limits above are computed through the scale, so rounding can carry a crop edge slightly
    // outside the picture; this brings it back.
    crop.x0 = std::fmax(crop.x0, 0.0f);
    crop.y0 = std::fmax(crop.y0, 0.0f);
    crop.x1 = std::fmin(crop.x1, W);
    crop.y1 = std::fmin(crop.y1, H);
}

}  // namespace

// Relaxed order is enough: the addition itself is atomic, so two threads never get the same
// number, and no other memory is ordered by it.
uint64_t take_item_id() { return NEXT_ITEM_ID.fetch_add(1, std::memory_order_relaxed); }

Item new_item(Kind kind, Color color, float width) { return {std::move(kind), color, width, take_item_id()}; }

// {30, 5, 10, 20} becomes {10, 5, 30, 20}. Do not pass empty_bounds() through here: ordering its
// corners turns the empty box into one that covers the whole plane.
Box normalized_box(const Box& box) {
    return {std::fmin(box.x0, box.x1), std::fmin(box.y0, box.y1), std::fmax(box.x0, box.x1),
            std::fmax(box.y0, box.y1)};
}

Box empty_bounds() { return {INF, INF, -INF, -INF}; }

void kind_translate(Kind& kind, float dx, float dy) {
    std::visit(Overloaded{
                   [&](Pen& pen) {
                       for (Point& point : pen.points) translate_point(point, dx, dy);
                   },
                   [&](Arrow& arrow) {
                       translate_point(arrow.a, dx, dy);
                       translate_point(arrow.b, dx, dy);
                   },
                   [&](Rect& rect) { translate_box(rect.rect, dx, dy); },
                   [&](Ellipse& ellipse) { translate_box(ellipse.rect, dx, dy); },
                   [&](Cover& cover) { translate_box(cover.rect, dx, dy); },
                   [&](Blur& blur) { translate_box(blur.rect, dx, dy); },
                   [&](Text& text) { translate_point(text.pos, dx, dy); },
                   [&](Callout& callout) {
                       translate_point(callout.pos, dx, dy);
                       translate_point(callout.tip, dx, dy);
                   },
                   [&](Image& image) { translate_box(image.rect, dx, dy); },
               },
               kind);
}

Box item_bounds(const Item& item, TextMeasure measure) {
    const float w = item.width;
    return std::visit(
        Overloaded{
            [&](const Pen& pen) {
                // Growing the empty box would still leave it empty, unless the width is not finite.
                if (pen.points.empty()) return empty_bounds();
                // The first point sets all four sides: after (3, 4) the box is {3, 4, 3, 4}.
                Box box = empty_bounds();
                for (const Point& point : pen.points) unite(box, point);
                // Half the stroke lies on each side of the line, so points from 10 to 20 with
                // width 4 give bounds from 8 to 22.
                return grown(box, w / 2.0f);
            },
            [&](const Arrow& arrow) {
                Box box = empty_bounds();
                unite(box, arrow.a);
                unite(box, arrow.b);
                // The margin is the full width here, twice that of a pen; the box kinds below add
                // none.
                return grown(box, w);
            },
            [&](const Rect& rect) { return normalized_box(rect.rect); },
            [&](const Ellipse& ellipse) { return normalized_box(ellipse.rect); },
            [&](const Cover& cover) { return normalized_box(cover.rect); },
            [&](const Blur& blur) { return normalized_box(blur.rect); },
            [&](const Text& text) {
                return box_at(text.pos, text_box_size(text.text, text.size, text.boxed, measure));
            },
            [&](const Callout& callout) {
                // A callout has no boxed flag and is measured as padded. The tip is united
                // afterwards, so the bounds reach the end of the tail wherever it points.
                Box box = box_at(callout.pos, text_box_size(callout.text, callout.size, true, measure));
                unite(box, callout.tip);
                return grown(box, 0.3f * callout.size);
            },
            [&](const Image& image) { return normalized_box(image.rect); },
        },
        item.kind);
}

std::vector<Handle> item_handles(const Item& item) {
    std::vector<Handle> out;
    std::visit(Overloaded{
                   [](const Pen&) {},
                   [](const Text&) {},
                   [&](const Arrow& arrow) {
                       out.push_back({HANDLE_ARROW_A, arrow.a});
                       out.push_back({HANDLE_ARROW_B, arrow.b});
                   },
                   [&](const Rect& rect) { corner_handles(rect.rect, out); },
                   [&](const Ellipse& ellipse) { corner_handles(ellipse.rect, out); },
                   [&](const Cover& cover) { corner_handles(cover.rect, out); },
                   [&](const Blur& blur) { corner_handles(blur.rect, out); },
                   [&](const Callout& callout) { out.push_back({HANDLE_CALLOUT_TIP, callout.tip}); },
                   [&](const Image& image) {
                       corner_handles(image.rect, out);
                       // Midpoints come from the ordered box, so the top code is on the upper
                       // side. A box {0, 0, 100, 40} has its top handle at (50, 0) and its right
                       // one at (100, 20).
                       const Box r = normalized_box(image.rect);
                       const float cx = (r.x0 + r.x1) / 2.0f;
                       const float cy = (r.y0 + r.y1) / 2.0f;
                       out.push_back({HANDLE_EDGE_TOP, {cx, r.y0}});
                       out.push_back({HANDLE_EDGE_RIGHT, {r.x1, cy}});
                       out.push_back({HANDLE_EDGE_BOTTOM, {cx, r.y1}});
                       out.push_back({HANDLE_EDGE_LEFT, {r.x0, cy}});
                   },
               },
               item.kind);
    return out;
}

void resize_by_handle(Box& rect, Box& crop, uint8_t code, Point pointer, bool shift,
                      std::optional<PictureSize> picture) {
    // The code is unsigned and the corners start at 0, so one comparison covers them. Corners
    // leave crop untouched. Arrow and callout codes match neither branch and change nothing.
    if (code <= HANDLE_BOTTOM_LEFT) {
        resize_by_corner(rect, code, pointer, shift);
    } else if (code >= HANDLE_EDGE_TOP && code <= HANDLE_EDGE_LEFT && picture) {
        crop_by_edge(rect, crop, code, pointer, *picture);
    }
}
