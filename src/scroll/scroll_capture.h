#pragma once
// The scrolling screenshot after the overlay: the pointer in the middle of the area, wheel steps by synthetic
// input, a stable grab after each, the frames stitched into one tall image, with the teal frame and the panel on
// screen meanwhile. Tray thread only; every wait serves the thread's messages.
#include <optional>

#include "capture/capture_types.h"
#include "capture/screen_grab.h"
#include "images/rgba_bitmap.h"

// Runs the whole capture over area (screen coordinates, right and bottom exclusive, not empty) and returns the
// stitched image as opaque RGBA, or none when the user cancelled (cancel button or Esc). HOOK_MODE is Scrolling
// while it runs and Idle when it returns (also by an exception); CAPTURE_UI_HWND is left at the closed panel.
std::optional<RgbaBitmap> scroll_capture(const ScreenRect& area);

// Grabs rect until two grabs 45 ms apart are equal (at most 15 grabs), serving messages in between.
ScreenGrab grab_stable_frame(const ScreenRect& rect);
