#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "annotation/text_measure.h"

// Annotation items. Coordinates are image pixels: origin at the image's top-left corner, x to the right, y down.

struct Point {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const Point&) const = default;
};

// Two opposite corners in any order; operations that rewrite a box store it normalised (x0 <= x1, y0 <= y1).
struct Box {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    bool operator==(const Box&) const = default;
};

// Straight (not premultiplied) alpha.
struct Color {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
    bool operator==(const Color&) const = default;
};

// The nine kinds; fields in the order the annotation file writes them. Equality is IEEE for floats (a NaN equals
// nothing), byte-wise for strings.
struct Pen {
    std::vector<Point> points;
    bool marker = false;  // highlighter stroke
    bool operator==(const Pen&) const = default;
};
struct Arrow {
    Point a;
    Point b;  // the head
    bool operator==(const Arrow&) const = default;
};
struct Rect {
    Box rect;
    bool rounded = false;
    bool operator==(const Rect&) const = default;
};
struct Ellipse {
    Box rect;  // the ellipse is inscribed in it
    bool operator==(const Ellipse&) const = default;
};
struct Cover {
    Box rect;
    bool operator==(const Cover&) const = default;
};
struct Blur {
    Box rect;
    float strength = 0.0f;
    bool operator==(const Blur&) const = default;
};
struct Text {
    Point pos;         // top-left corner of the box
    std::string text;  // UTF-8
    float size = 0.0f;  // font size in image pixels
    bool boxed = false;
    bool operator==(const Text&) const = default;
};
struct Callout {
    Point pos;  // top-left corner of the box
    Point tip;  // where the tail points
    std::string text;
    float size = 0.0f;
    bool operator==(const Callout&) const = default;
};
struct Image {
    Box rect;         // where the picture is drawn
    std::string src;  // stored-image id
    Box crop;         // the visible part, in the stored picture's own pixels
    bool operator==(const Image&) const = default;
};

using Kind = std::variant<Pen, Arrow, Rect, Ellipse, Cover, Blur, Text, Callout, Image>;

struct Item {
    Kind kind;
    Color color;
    float width = 0.0f;  // stroke width in image pixels
    uint64_t id = 0;     // run-time identity from NEXT_ITEM_ID, never stored
    bool operator==(const Item&) const = default;
};

// Every item made (drawn, pasted, read from a file) takes its id here in one fetch-and-add: ids are unique within
// a run and never 0.
inline std::atomic<uint64_t> NEXT_ITEM_ID{1};

uint64_t take_item_id();

// An item with a fresh id.
Item new_item(Kind kind, Color color, float width);

// Handle codes.
inline constexpr uint8_t HANDLE_TOP_LEFT = 0;
inline constexpr uint8_t HANDLE_TOP_RIGHT = 1;
inline constexpr uint8_t HANDLE_BOTTOM_RIGHT = 2;
inline constexpr uint8_t HANDLE_BOTTOM_LEFT = 3;
inline constexpr uint8_t HANDLE_ARROW_A = 10;
inline constexpr uint8_t HANDLE_ARROW_B = 11;
inline constexpr uint8_t HANDLE_CALLOUT_TIP = 12;
inline constexpr uint8_t HANDLE_EDGE_TOP = 20;  // edge midpoints of an Image: crop by dragging
inline constexpr uint8_t HANDLE_EDGE_RIGHT = 21;
inline constexpr uint8_t HANDLE_EDGE_BOTTOM = 22;
inline constexpr uint8_t HANDLE_EDGE_LEFT = 23;

struct Handle {
    uint8_t code = 0;
    Point pos;
    bool operator==(const Handle&) const = default;
};

// Size of a stored picture in its own pixels.
struct PictureSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// The box with its corners ordered; where a coordinate is NaN the other one is taken for both.
Box normalized_box(const Box& box);

// The empty bounds (+inf, +inf, -inf, -inf): uniting anything with it gives that thing.
Box empty_bounds();

// Moves every point of the kind; rectangles are stored normalised afterwards. An Image's crop stays.
void kind_translate(Kind& kind, float dx, float dy);

// Normalised bounding box in image pixels; text boxes are measured with measure.
Box item_bounds(const Item& item, TextMeasure measure);

// Arrow: 10, 11. Rect, Ellipse, Cover, Blur: corners 0-3. Callout: 12. Image: corners 0-3, then edges 20-23.
// Pen and Text: none.
std::vector<Handle> item_handles(const Item& item);

// Moves handle code of an Image item to the pointer. Corners (0-3) scale rect from the opposite corner, keeping
// the aspect ratio unless shift is held, never below 8 pixels; edges (20-23) show more or less of the picture and
// need its size (nothing happens without it). rect and crop are stored normalised.
void resize_by_handle(Box& rect, Box& crop, uint8_t code, Point pointer, bool shift,
                      std::optional<PictureSize> picture);

inline bool kind_eq(const Kind& a, const Kind& b) { return a == b; }

// Kinds own their points and strings, so a copy is already deep.
inline Kind kind_clone(const Kind& kind) { return kind; }
