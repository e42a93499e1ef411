#pragma once
// The dimmed copy of the frozen screen that the overlay shows outside the chosen area.
#include <array>
#include <cstddef>
#include <cstdint>

// v becomes v * 115 / 255, truncated: 255 becomes 115, 0 stays 0.
inline constexpr std::array<uint8_t, 256> DIM_TABLE = [] {
    std::array<uint8_t, 256> table{};
    for (unsigned v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(v * 115 / 255);
    return table;
}();

// byte_count bytes of BGRA pixels (a multiple of 4) from source into dim: blue, green and red through DIM_TABLE,
// the fourth byte copied. The buffers do not overlap.
void dim_bgra_pixels(const uint8_t* source, uint8_t* dim, size_t byte_count);

// The same, and source copied unchanged into bright, in one pass over source.
void copy_and_dim_bgra_pixels(const uint8_t* source, uint8_t* bright, uint8_t* dim, size_t byte_count);
