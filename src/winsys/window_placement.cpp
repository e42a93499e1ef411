#include "winsys/window_placement.h"

#include <algorithm>

namespace {

// The start of a span of the given length centred on [low, high), then moved into [area_low, area_high) as far
// as it fits there; one that does not fit starts at area_low.
int place_span(int low, int high, int length, int area_low, int area_high) {
    const int centred = low + (high - low - length) / 2;
    return std::max(std::min(centred, area_high - length), area_low);
}

}  // namespace

PlacementRect initial_window_rect(const PlacementRect& monitor, const PlacementRect& work_area, int width, int height,
                                  int min_width, int min_height) {
    // An empty work area (the call failed) leaves the monitor as the only bound, and nothing known bounds nothing.
    const auto empty = [](const PlacementRect& r) { return r.width() <= 0 || r.height() <= 0; };
    const PlacementRect area = empty(work_area) ? monitor : work_area;
    if (empty(area)) return PlacementRect{area.left, area.top, area.left + width, area.top + height};
    const int w = std::max(std::min(width, area.width()), min_width);
    const int h = std::max(std::min(height, area.height()), min_height);
    const int x = place_span(monitor.left, monitor.right, w, area.left, area.right);
    const int y = place_span(monitor.top, monitor.bottom, h, area.top, area.bottom);
    return PlacementRect{x, y, x + w, y + h};
}
