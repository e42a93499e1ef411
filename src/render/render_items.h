#pragma once
#include <span>

#include "annotation/item.h"
#include "images/rgba_bitmap.h"

// Flattens the items onto a copy of the image, first item at the bottom, and returns an image of the same size.
// scale maps document-image pixels onto the image's pixels (1 for exports, less for thumbnails). Blurs act on the
// image alone, wherever they stand in the list. Whatever cannot be drawn (a missing pasted picture, blank text, a
// shape with a coordinate that is not finite) is skipped and the rest is still drawn; it never fails.
RgbaBitmap render_items(const RgbaBitmap& image, std::span<const Item> items, float scale);
