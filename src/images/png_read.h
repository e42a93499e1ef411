#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "images/rgba_bitmap.h"

// Largest image any decoder accepts: a 3840-wide scrolling capture of 40000 rows must fit.
inline constexpr uint64_t MAX_DECODED_PIXELS = 3840ull * 40000ull;

// Decodes a PNG of any colour type to 8-bit RGBA; none when the data is not a readable PNG or too large.
std::optional<RgbaBitmap> read_png(std::span<const uint8_t> data);
