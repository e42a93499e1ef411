#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "images/rgba_bitmap.h"

// The JPEG and GIF decoders of stb_image 2.27, which the program used before: the reference that shows the
// maintained decoders give valid files the same pixels. Only for files the tests make.
std::optional<RgbaBitmap> decode_with_earlier_decoder(std::span<const uint8_t> bytes);
