#pragma once
// The Cover tool's picture, drawn by the program: a page of text lines with a solid block over part of it.
#include <cstdint>
#include <vector>

#include "images/rgba_bitmap.h"

inline constexpr uint32_t COVER_ICON_SIZE = 96;

// 96 × 96 RGBA, premultiplied, white where covered; rows top to bottom.
std::vector<uint8_t> make_cover_icon();

// The icon as straight alpha for a texture that is tinted when drawn: white with the coverage as alpha.
RgbaBitmap cover_icon_bitmap();
