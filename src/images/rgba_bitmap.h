#pragma once
#include <cstdint>
#include <memory>
#include <vector>

// The largest image in pixels that the program reads back or makes: every decoder refuses more before it allocates
// for it, and the scrolling capture stops before its image could pass it, so whatever the program saves it can
// open again. A 4K-wide scrolling capture of 40,000 rows and one more frame of up to 4,000 rows fits (676 MB).
inline constexpr uint64_t MAX_DECODED_PIXELS = 3840ull * 44'000ull;

// 8-bit RGBA, straight alpha, rows top to bottom, exactly width × height × 4 bytes.
struct RgbaBitmap {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Bitmaps passed between threads or kept in several places are shared and never changed once shared.
using SharedBitmap = std::shared_ptr<const RgbaBitmap>;
