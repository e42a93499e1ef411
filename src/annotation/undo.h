#pragma once
#include <cstdint>
#include <vector>

#include "annotation/item.h"
#include "images/rgba_bitmap.h"

// White canvas that canvas growth added around the image content, in image pixels.
struct CanvasMargins {
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
    bool operator==(const CanvasMargins&) const = default;
};

// One undo or redo snapshot. The image is shared, never copied: two snapshots of an unchanged image hold the same
// bitmap, and "the image changed" is a question of identity, not of pixels.
struct UndoState {
    std::vector<Item> items;
    SharedBitmap image;
    CanvasMargins canvas_margins;
};

inline constexpr size_t UNDO_LIMIT = 60;
