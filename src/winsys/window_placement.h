#pragma once

// A rectangle of screen pixels, right and bottom exclusive, as Windows gives monitors and work areas.
struct PlacementRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const PlacementRect&) const = default;
};

// Where the main window first opens, in outer pixels: centred on the monitor at the size it asks for. A work area
// smaller than that (a portrait screen, a laptop at 150 %, the taskbar) shrinks it, never below the minimum, and
// keeps it inside the work area with the title bar first: a window wider or taller than the screen would have its
// menu button and title bar off the screen, out of reach of the mouse.
PlacementRect initial_window_rect(const PlacementRect& monitor, const PlacementRect& work_area, int width, int height,
                                  int min_width, int min_height);
