/*
 * Supplies tests with raw file access, folder listings and reproducible bitmaps. The images hold
 * four bytes per pixel in the order red, green, blue, alpha, row by row without padding, and
 * depend only on the arguments, so two calls with equal arguments give equal pixels. The file
 * helpers report no read or write errors; a test notices those by comparing contents.
 */
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "images/rgba_bitmap.h"

// Binary mode keeps line ends untranslated. A file that cannot be opened gives an empty vector.
inline std::vector<uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces existing content. The temporary stream closes at the end of the statement, so the file
// is complete on return.
inline void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Bare names in no defined order; sort before comparing several.
inline std::vector<std::filesystem::path> folder_entries(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

// Gradients, a flat block, a noisy band and a transparent corner whose pixels keep a colour (200, 30, 60): enough
// for every row filter to win somewhere and for formats to show what they do with alpha.
inline RgbaBitmap sample_image(uint32_t width, uint32_t height) {
    RgbaBitmap image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    uint32_t noise = 12345;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &image.pixels[(size_t{y} * width + x) * 4];
            // Advances for each pixel, used or not, so the noise depends on position alone.
            noise = noise * 1103515245u + 12345u;
            // Integer division: below four pixels in either direction there is no such corner, and
            // a 1 × 1 image is a single noise pixel.
            if (x < width / 4 && y < height / 4) {
                p[0] = 200, p[1] = 30, p[2] = 60, p[3] = 0;
            } else if (y < height / 2) {
                p[0] = static_cast<uint8_t>(x * 255 / width), p[1] = static_cast<uint8_t>(y * 255 / height);
                p[2] = static_cast<uint8_t>((x + y) & 0xff), p[3] = 255;
            } else if (x < width / 2) {
                // Even columns are half transparent, odd ones opaque.
                p[0] = 40, p[1] = 120, p[2] = 220, p[3] = static_cast<uint8_t>(x % 2 ? 255 : 128);
            } else {
                p[0] = static_cast<uint8_t>(noise >> 24), p[1] = static_cast<uint8_t>(noise >> 16);
                p[2] = static_cast<uint8_t>(noise >> 8), p[3] = 255;
            }
        }
    return image;
}

inline RgbaBitmap filled_image(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    RgbaBitmap image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    for (size_t i = 0; i < image.pixels.size(); i += 4)
        image.pixels[i] = r, image.pixels[i + 1] = g, image.pixels[i + 2] = b, image.pixels[i + 3] = a;
    return image;
}

// Taken by value, so the caller's image keeps its alpha. Colours hidden under alpha 0 become
// visible unchanged.
inline RgbaBitmap opaque_copy(RgbaBitmap image) {
    for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    return image;
}
