/*
 * Does the size arithmetic for screen grabs without calling the system, keeping each side between
 * 1 and the int32_t maximum.
 */
#include "capture/screen_grab_model.h"

#include <algorithm>
#include <limits>

namespace {

// From 100 to 40 the extent is -60 and becomes 1; from -2000000000 to 2000000000 it is cut to
// 2147483647.
int32_t grab_extent(int32_t from, int32_t to) {
    const int64_t extent = int64_t{to} - from;
    return static_cast<int32_t>(std::clamp<int64_t>(extent, 1, std::numeric_limits<int32_t>::max()));
}

}  // namespace

ScreenGrab blank_screen_grab(const ScreenRect& rect) {
    ScreenGrab grab;
    grab.left = rect.left;
    grab.top = rect.top;
    grab.width = grab_extent(rect.left, rect.right);
    grab.height = grab_extent(rect.top, rect.bottom);
    grab.pixels.assign(grab_byte_count(grab.width, grab.height), 0);
    return grab;
}

uint64_t surface_fill_bytes(int32_t width, int32_t height, size_t available) {
    return std::min<uint64_t>(grab_byte_count(width, height), available);
}
