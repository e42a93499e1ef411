#pragma once
#include <cstddef>
#include <cstdint>

// The PNG row filter (0 None, 1 Sub, 2 Up, 3 Average, 4 Paeth) for a row of RGB8 (bytes_per_pixel 3) or RGBA8
// (4) pixels whose residuals, read as signed bytes, have the smallest sum of absolute values; ties go to the lower
// filter. prev is the unfiltered row above, all zero for the first row; both hold length bytes.
int choose_row_filter(const uint8_t* row, const uint8_t* prev, size_t length, size_t bytes_per_pixel);

// Writes the row as PNG image data: out[0] is the filter chosen by choose_row_filter, out[1 .. length] the row
// under it. out holds length + 1 bytes and overlaps neither row nor prev.
void filter_row(const uint8_t* row, const uint8_t* prev, size_t length, size_t bytes_per_pixel, uint8_t* out);
