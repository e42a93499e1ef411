#pragma once
#include "images/rgba_bitmap.h"

// Shrinks an image into the 320 × 180 box of the recent strip, never enlarging it and never below 1 × 1. An image
// taller than 2.5 times its width keeps only its top part (1.6 box heights at the box's scale), so a scrolling
// capture shows the top of its page at a readable size rather than as a sliver.
RgbaBitmap make_thumbnail(const RgbaBitmap& image);
