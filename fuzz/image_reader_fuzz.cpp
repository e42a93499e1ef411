// Any bytes as an image file of every format the program opens, and as a DIB from the clipboard: no decoder may
// crash, misbehave or hand out a bitmap whose pixels do not match its size.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "images/dib.h"
#include "images/image_files.h"
#include "images/png.h"  // MAX_DECODED_PIXELS

namespace {

void check(const RgbaBitmap& image) {
    const uint64_t count = uint64_t{image.width} * image.height;
    if (image.width == 0 || image.height == 0 || count > MAX_DECODED_PIXELS || image.pixels.size() != count * 4)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    for (const char* extension : {"png", "jpg", "bmp", "gif", "webp"}) {
        const Result<RgbaBitmap> image = decode_image(bytes, extension);
        if (image.ok()) check(*image.value);
        else if (image.error.empty()) __builtin_trap();  // every failure has its message
    }
    if (const std::optional<RgbaBitmap> image = decode_dib(bytes)) check(*image);
    return 0;
}
