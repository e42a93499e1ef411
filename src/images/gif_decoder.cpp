#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "images/decoders.h"
#include "images/png.h"  // MAX_DECODED_PIXELS

namespace {

struct Input {
    std::span<const uint8_t> bytes;
    size_t at = 0;
};

// giflib asks for exact counts; fewer bytes than asked make it fail the record, which ends the decoding.
int read_input(GifFileType* gif, GifByteType* into, int count) {
    auto& input = *static_cast<Input*>(gif->UserData);
    const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), input.bytes.size() - input.at);
    if (n) std::memcpy(into, input.bytes.data() + input.at, n);
    input.at += n;
    return static_cast<int>(n);
}

struct CloseGif {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

// Skips the rest of an extension; false when the file breaks off inside it.
bool skip_extension_blocks(GifFileType* gif, GifByteType* block) {
    while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    return true;
}

// The image rows in the order an interlaced frame stores them: every 8th from 0, every 8th from 4, every 4th
// from 2, every 2nd from 1.
std::vector<int> stored_row_order(int height, bool interlaced) {
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    constexpr int START[] = {0, 4, 2, 1}, STEP[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = START[pass]; y < height; y += STEP[pass]) rows.push_back(y);
    return rows;
}

Decoded first_frame(GifFileType* gif) {
    const uint64_t width = static_cast<uint32_t>(gif->SWidth), height = static_cast<uint32_t>(gif->SHeight);
    if (width * height > MAX_DECODED_PIXELS) return {.error = DecodeError::TooLarge, .width = width, .height = height};
    if (width == 0 || height == 0) return {};
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return {};
        if (record == TERMINATE_RECORD_TYPE) return {};  // no image at all
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return {};
            // The block starts with its length; a graphic control extension holds four bytes.
            GraphicsControlBlock control;
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4 &&
                DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                transparent = control.TransparentColor;
            if (!skip_extension_blocks(gif, block)) return {};
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) return {};
        break;
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR) return {};
    const GifImageDesc& frame = gif->Image;
    if (frame.Left < 0 || frame.Top < 0 || frame.Width < 0 || frame.Height < 0 ||
        uint64_t(frame.Left) + uint64_t(frame.Width) > width || uint64_t(frame.Top) + uint64_t(frame.Height) > height)
        return {};
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colours) return {};

    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4));
    // Outside the frame: the screen's background colour, opaque, when the file names one; else transparent black.
    if (gif->SBackGroundColor > 0) {
        const ColorMapObject* global = gif->SColorMap;
        const bool known = global && gif->SBackGroundColor < global->ColorCount;
        const GifColorType background = known ? global->Colors[gif->SBackGroundColor] : GifColorType{0, 0, 0};
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = background.Red, pixels[i + 1] = background.Green, pixels[i + 2] = background.Blue;
            pixels[i + 3] = 255;
        }
        const uint8_t clear[4] = {};
        for (int y = 0; y < frame.Height; ++y)
            for (int x = 0; x < frame.Width; ++x)
                std::memcpy(&pixels[((size_t(frame.Top) + y) * width + size_t(frame.Left) + x) * 4], clear, 4);
    }
    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    for (const int y : stored_row_order(frame.Height, frame.Interlace)) {
        if (frame.Width > 0 && DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return {};
        uint8_t* out = &pixels[((size_t(frame.Top) + y) * width + size_t(frame.Left)) * 4];
        for (const GifPixelType index : line) {
            // Indexes beyond the table stay transparent black, like the transparent index.
            if (index != transparent && index < colours->ColorCount) {
                const GifColorType& c = colours->Colors[index];
                out[0] = c.Red, out[1] = c.Green, out[2] = c.Blue, out[3] = 255;
            }
            out += 4;
        }
    }
    return {.image = RgbaBitmap{static_cast<uint32_t>(width), static_cast<uint32_t>(height), std::move(pixels)}};
}

}  // namespace

Decoded decode_gif(std::span<const uint8_t> bytes) {
    Input input{bytes};
    int error = 0;
    const std::unique_ptr<GifFileType, CloseGif> gif(DGifOpen(&input, read_input, &error));
    if (!gif) return {};
    try {
        return first_frame(gif.get());
    } catch (const std::bad_alloc&) {
        return {.error = DecodeError::OutOfMemory};
    }
}
