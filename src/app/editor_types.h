#pragma once
// The small types every part of the editor speaks in: the tools, rectangles in points or image pixels, the
// pointer interaction on the canvas, and the window's pixels per point.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <variant>

#include "annotation/item.h"

// The editor's tools; the byte values are fixed.
enum class Tool : uint8_t {
    Select = 0,
    Highlight = 1,
    Pen = 2,
    Crop = 3,
    Text = 4,
    Callout = 5,
    Arrow = 6,
    Rect = 7,
    Ellipse = 8,
    Cover = 9,
    Blur = 10,
};
inline constexpr size_t TOOL_COUNT = 11;

// A rectangle in points or image pixels: min and max corners. The empty one has min +inf and max -inf.
struct FRect {
    float min_x = std::numeric_limits<float>::infinity();
    float min_y = std::numeric_limits<float>::infinity();
    float max_x = -std::numeric_limits<float>::infinity();
    float max_y = -std::numeric_limits<float>::infinity();
    bool is_positive() const { return max_x > min_x && max_y > min_y; }
    float width() const { return max_x - min_x; }
    float height() const { return max_y - min_y; }
    bool operator==(const FRect&) const = default;
};

// The pointer interaction in progress on the canvas.
struct DragState {
    struct Idle {};
    struct Drawing {
        Item item;  // not yet part of the document
    };
    struct Moving {
        uint64_t id = 0;
        Point last;  // pointer at the previous update, image pixels
        bool moved = false;
    };
    struct DraggingHandle {
        uint64_t id = 0;
        uint8_t handle = 0;
    };
    struct Panning {};
    struct ScrollBar {
        bool vertical = false;
    };
    struct CropResize {
        uint8_t handle = 0;  // 0-7
    };
    struct CropMove {
        Point last;
    };
    struct CropNew {
        Point start;
    };
    std::variant<Idle, Drawing, Moving, DraggingHandle, Panning, ScrollBar, CropResize, CropMove, CropNew> state;

    bool is_idle() const { return std::holds_alternative<Idle>(state); }
    const Item* drawing() const {
        const auto* d = std::get_if<Drawing>(&state);
        return d ? &d->item : nullptr;
    }
};

// Physical pixels per point of the main window, published by App::logic at the start of every frame.
inline thread_local float PIXELS_PER_POINT = 1.0f;
