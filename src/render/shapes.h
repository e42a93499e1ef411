#pragma once
#include <array>
#include <optional>

#include "annotation/item.h"
#include "render/raster.h"

// Shapes that the renderer, the canvas previews, the screen painter and the hit tests must compute alike. All in
// document-image pixels; the text box size itself is text_box_size (annotation/text_measure.h).

// The tail of a callout, each part filled as a closed polygon: the stem runs from the box centre to the neck,
// the head from the neck to the tip.
struct CalloutTail {
    std::array<Point, 4> stem;
    std::array<Point, 3> head;
};

// None when the tip lies strictly inside the box or less than 1 pixel from its centre.
std::optional<CalloutTail> callout_geometry(Point box_min, Point box_max, Point tip, float size);

// The arrow from tail a to tip b for the item's width as stored: a straight shaft that ends inside the head, and
// the head triangle (tip first).
struct ArrowShape {
    Point shaft_from;
    Point shaft_to;
    std::array<Point, 3> head;
};

ArrowShape arrow_shape(Point a, Point b, float width);

// Corner radius of a rounded Rect item: min(2 × width + 10, half its width, half its height). The item is drawn
// with rounded corners only when this exceeds 0.5.
float rect_corner_radius(const Box& rect, float width);

// The closed rounded rectangle over x0 < x1, y0 < y1, clockwise on screen from the top edge, with cubic corners
// whose control points lie 0.5523 × radius from the corner's ends. The radius is taken as it is (callers keep it
// within half the width and height); none when a coordinate is not finite.
std::optional<Path> rounded_rect_path(float x0, float y0, float x1, float y1, float radius);

// The ellipse inscribed in x0 < x1, y0 < y1, from the middle of the right side through the bottom, left and top;
// none when a coordinate is not finite.
std::optional<Path> oval_path(float x0, float y0, float x1, float y1);
