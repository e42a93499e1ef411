#pragma once
// The end of a screenshot run: which action the overlay's result asks of the worker, and the frozen grab cut to
// the selection.
#include <cstdint>
#include <optional>
#include <span>

#include "capture/capture_types.h"
#include "capture_run/capture_worker.h"
#include "images/rgba_bitmap.h"
#include "overlay/overlay_model.h"

// Edit, Copy or SaveAs for a screenshot run whose overlay ended with Edit, Copy or Save and a selection; none for
// every other ending (Cancel, still open, no selection) and for the scrolling and video modes, which go on in
// their own way.
std::optional<CaptureAction> screenshot_action(CaptureMode mode, OverlayResult result, bool has_selection);

// The selection's part of the grab as opaque RGBA (blue, green, red become red, green, blue; alpha 255 whatever
// the fourth byte held). The selection is clamped into the grab first; a selection with no pixels inside it gives
// a 1 x 1 image whose one pixel is (0, 0, 0, 0).
RgbaBitmap crop_grab_to_rgba(const ScreenGrab& grab, const ScreenRect& selection);

// The same from pixels laid out as a grab's, of the rectangle grabbed (at least 1 x 1, right and bottom
// exclusive); pixels holds all of its rows.
RgbaBitmap crop_grab_to_rgba(std::span<const uint8_t> pixels, const ScreenRect& grabbed, const ScreenRect& selection);
