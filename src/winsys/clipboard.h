#pragma once
#include <optional>

#include "images/rgba_bitmap.h"
#include "base/result.h"

// The system clipboard, from any thread. Each call opens it, does its work and closes it again; while another
// program holds it, the call waits briefly before it gives up.

// Replaces the clipboard's content with the image as "PNG" (the registered format) and as a device-independent
// bitmap, so that every program can paste it one way or the other.
Result<> copy_image_to_clipboard(const RgbaBitmap& image);

// The clipboard's image: its "PNG" when there is one, else its device-independent bitmap. None when there is no
// image or it cannot be read.
std::optional<RgbaBitmap> read_clipboard_image();
