#pragma once
#include <cstddef>
#include <cstdint>

#include "capture/capture_types.h"

// A zero-filled grab of rect: width and height below 1 become 1, at (left, top). Width and height in 64-bit, so an
// inverted rectangle near the limits cannot overflow. Throws std::bad_alloc when the pixels do not fit in memory.
ScreenGrab blank_screen_grab(const ScreenRect& rect);

// How many bytes of pixels a fresh surface of width x height takes from a buffer of available bytes: no more than
// either holds; the rest of the surface stays zero.
uint64_t surface_fill_bytes(int32_t width, int32_t height, size_t available);
