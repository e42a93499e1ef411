#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "images/rgba_bitmap.h"
#include "base/result.h"

// Image files by extension. Formats written: "png" (RGBA, as write_png), "jpg"/"jpeg" (baseline JFIF, quality 92,
// no chroma subsampling, alpha dropped with RGB unchanged, 1 to 65,535 pixels on a side), "bmp" (24-bit, alpha
// dropped the same way), "webp" (lossless, RGB of transparent pixels kept), "gif" (see gif_encoder.h). Read: the
// same, JPEG with libjpeg-turbo and GIF (its first frame) with giflib (decoders.h), BMP with stb_image. Every
// decoder refuses an image announcing more than MAX_DECODED_PIXELS before it allocates for it, and JPEG and BMP
// files far shorter than their pixels before allocating too.

// The lower-cased text after the last dot of the path's last component; empty when there is none, when the only
// dot is the component's first character (".png") or when it ends in a dot. Bild.JPG gives "jpg", a.b.png "png",
// "Bericht 2.0" "0". Only ASCII letters are lowered; other characters stay (and match no format).
std::string image_extension(const std::filesystem::path& path);

// The bytes of a file of the given (lower-case) extension; on failure the cause alone, in the UI language.
Result<std::vector<uint8_t>> encode_image(const RgbaBitmap& image, std::string_view extension);

// Saves by the extension (image_extension). The image is encoded first and then replaces the target through a
// temporary file in the same folder, so a failed save leaves an existing file as it was and no partial file
// behind. Errors: when the temporary JPEG file cannot be created, the system's text alone; otherwise "The image
// could not be saved:", a line break, the path, an empty line and the cause (unwritable extension, JPEG size,
// encoder, file system).
Result<> save_image_file(const RgbaBitmap& image, const std::filesystem::path& path);

// Decodes bytes by the (lower-case) extension; on failure the cause alone, in the UI language.
Result<RgbaBitmap> decode_image(std::span<const uint8_t> bytes, std::string_view extension);

// Reads and decodes a file by its extension (image_extension). On failure the cause alone (the system's text for
// a file that cannot be read, else the decoder's); callers put their own header in front.
Result<RgbaBitmap> load_image_file(const std::filesystem::path& path);

// A name in the folder that was free: folder / "stem.extension", else "stem (2).extension", "stem (3)…" and so on.
// The name is claimed by creating it exclusively, so two threads or processes never get the same one: the
// returned path exists as an empty file, which the caller overwrites (save_image_file and write_png replace it)
// or removes when it does not use it. When a name cannot be created for another reason than being taken (the
// folder does not exist, no right), that name is returned without a file; the caller's write then fails.
std::filesystem::path unique_path(const std::filesystem::path& folder, std::string_view stem,
                                  std::string_view extension);
