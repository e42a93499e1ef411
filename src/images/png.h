#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "images/rgba_bitmap.h"
#include "base/result.h"

// The largest PNG file the program reads back (history images, stored pictures): the largest image it decodes,
// MAX_DECODED_PIXELS of four bytes, is 676 MB raw and its PNG files are smaller still.
inline constexpr uint64_t MAX_PNG_FILE_BYTES = uint64_t{1} << 30;

// Decodes a PNG of any colour type to 8-bit RGBA; none when the data is not a readable PNG or too large.
std::optional<RgbaBitmap> read_png(std::span<const uint8_t> data);

// 8-bit PNG with only IHDR, IDAT and IEND, fast compression and adaptive row filters: RGB when every alpha is
// 255, else RGBA. Either reads back as exactly the same RGBA pixels.
Result<std::vector<uint8_t>> encode_png(const RgbaBitmap& image);
// The same for pixels held elsewhere, such as a mapped file: rgba holds width × height × 4 bytes.
Result<std::vector<uint8_t>> encode_png(uint32_t width, uint32_t height, std::span<const uint8_t> rgba);

// Encodes first, then replaces the file through a temporary name in the same folder, so a failed or
// interrupted write never leaves a broken file in place of a good one.
Result<> write_png(const std::filesystem::path& path, const RgbaBitmap& image);
Result<> write_png(const std::filesystem::path& path, uint32_t width, uint32_t height, std::span<const uint8_t> rgba);
