#pragma once
#include <cstdint>

#include "images/rgba_bitmap.h"

// A deterministic stand-in for a 4K desktop screenshot: window chrome and flat panels, lines of small
// anti-aliased glyphs on light and dark backgrounds, a wallpaper gradient and a noisy photograph.
RgbaBitmap make_screenshot_image(uint32_t width, uint32_t height);
