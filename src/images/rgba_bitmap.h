#pragma once
#include <cstdint>
#include <memory>
#include <vector>

// 8-bit RGBA, straight alpha, rows top to bottom, exactly width × height × 4 bytes.
struct RgbaBitmap {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Bitmaps passed between threads or kept in several places are shared and never changed once shared.
using SharedBitmap = std::shared_ptr<const RgbaBitmap>;
