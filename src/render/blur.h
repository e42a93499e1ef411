#pragma once
#include <cstdint>
#include <span>

// Three rounds of a box blur (horizontal, then vertical running sums, window 2r + 1) over the rectangle
// (x, y, w, h) of a buffer of 4-byte pixels whose rows are image_width pixels long. The four channels are treated
// alike. Reads are clamped to the rectangle, so nothing outside it is read or written; each division rounds down.
// A rectangle reaching beyond the buffer is cut to it. w, h or r of 0 leaves the buffer untouched.
void blur_region(std::span<uint8_t> pixels, uint32_t image_width, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                 uint32_t r);
