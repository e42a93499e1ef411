#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "images/rgba_bitmap.h"

// The decoders of JPEG and GIF files from outside, with the maintained libraries of each format. image_files.cpp
// turns a failure into the user's message.

enum class DecodeError : uint8_t { Unreadable, TooLarge, OutOfMemory };

struct Decoded {
    std::optional<RgbaBitmap> image;
    DecodeError error = DecodeError::Unreadable;
    uint64_t width = 0, height = 0;  // for TooLarge: the size the file announced
};

// Baseline, progressive and arithmetic-coded JPEG in grayscale, YCbCr, RGB, CMYK or YCCK (Adobe's inverted
// CMYK), as opaque RGBA. Refused: more than MAX_DECODED_PIXELS (before the pixels or the coefficients are
// allocated), entropy-coded data that ends or breaks off early, more than MAX_JPEG_SCANS scans.
Decoded decode_jpeg(std::span<const uint8_t> bytes);

// A progressive file makes a decoder pass over the whole image once per scan; real encoders write about ten.
inline constexpr int MAX_JPEG_SCANS = 100;

// The first image of a GIF on its logical screen: pixels of the frame from its colour table (the local one, else
// the global one), the transparent index of a graphic control extension before it as transparent black, pixels
// outside the frame in the background colour when the screen names one (index above 0), else transparent black.
// Refused: a frame reaching beyond the screen, no colour table, LZW data that ends early, more than
// MAX_DECODED_PIXELS on the screen (before anything is allocated for it).
Decoded decode_gif(std::span<const uint8_t> bytes);
