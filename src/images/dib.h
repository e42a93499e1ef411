#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "images/rgba_bitmap.h"
#include "base/result.h"

// The portable halves of the clipboard's device-independent bitmaps. A DIB here is a packed DIB as the clipboard
// holds it: the header, then masks and colour table where the header calls for them, then the pixel rows. No
// BITMAPFILEHEADER. All integers little-endian.

// The bytes for CF_DIB: a BITMAPINFOHEADER (40 bytes; 32 bits per pixel, BI_RGB, positive height, so rows bottom
// to top, resolution and colour counts 0) followed by width × height pixels as B, G, R, A with the image's
// straight alpha in the fourth byte (readers that know no alpha take it as the unused byte; Windows synthesises
// CF_DIBV5 and CF_BITMAP from it). Fails, with a message in the UI language, for an empty image, one beyond
// 2^31 - 1 pixels on a side or 4 GiB of pixels, and when memory runs out.
Result<std::vector<uint8_t>> encode_dib(const RgbaBitmap& image);

// Any packed DIB another program may put on the clipboard (CF_DIB or CF_DIBV5), as 8-bit straight RGBA, rows top
// to bottom, pixels exactly width × height × 4 bytes. Accepted:
// - headers: BITMAPCOREHEADER (12 bytes; RGB triples as colour table) and the BITMAPINFOHEADER family of 40 bytes
//   or more (40, 52, 56, V4 108, V5 124), bottom-up (positive height) or top-down (negative height);
// - BI_RGB at 1, 4 and 8 bits (colour table of biClrUsed entries, or 2^bits when it is 0; indexes beyond the
//   table are black), 16 bits (5-5-5), 24 bits and 32 bits (B, G, R, fourth byte); BI_BITFIELDS at 16 and 32 bits
//   with the masks after a 40-byte header or inside larger headers (a V4/V5 header followed by the three masks
//   once more, as some programs write it, is recognised by its size); BI_ALPHABITFIELDS with four masks;
// - rows padded to 4 bytes; a last row without its padding;
// - BI_RLE8 and BI_RLE4, bottom-up, as files of other programs hold them (pixels no run reaches are transparent).
// Alpha: 32-bit BI_RGB takes the fourth byte as alpha, BI_BITFIELDS the alpha mask when there is one; when every
// pixel's alpha is 0 (the usual unused byte) the image is opaque. All other forms are opaque. Alpha is taken as
// straight, never un-premultiplied.
// None for anything else: a buffer shorter than the header, its masks, colour table or rows announce (no byte
// beyond the span is read), width or height 0, more than MAX_DECODED_PIXELS pixels (refused before any large
// allocation), run-length data that ends before the image is complete, other compressed forms (JPEG, PNG), unknown
// header sizes, and when memory runs out. pixels_at: where the rows begin, counted from the header, for a BMP
// file whose file header says so (at or after the colour table); without it they follow the colour table.
std::optional<RgbaBitmap> decode_dib(std::span<const uint8_t> dib, std::optional<size_t> pixels_at = std::nullopt);
