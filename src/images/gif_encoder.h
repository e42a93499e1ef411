#pragma once
#include <cstdint>
#include <vector>

#include "images/rgba_bitmap.h"
#include "base/result.h"

// A single-image GIF89a. Pixels with alpha below 128 become the one transparent colour, all others opaque with
// their RGB. With at most 256 colours (the transparent one included) the palette is exact; otherwise it is made
// by median cut over a 15-bit colour histogram and each pixel takes its nearest palette colour (no dithering: it
// would speckle the flat areas of screenshots). Fails with a message in the UI language for an empty image, one
// wider or higher than 65,535 pixels, and when memory runs out.
Result<std::vector<uint8_t>> encode_gif(const RgbaBitmap& image);
