#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstddef>
#include <cstdio>  // jpeglib.h uses FILE and size_t without including their headers
#include <new>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "images/decoders.h"
#include "images/png.h"  // MAX_DECODED_PIXELS

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return; a C++ exception cannot pass through
// its C frames, so the reader jumps back to the stage that called the library (read_header, read_pixels).
struct JpegReader {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf failed{};
    bool created = false;

    JpegReader() = default;
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;
    ~JpegReader() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

JpegReader& reader_of(j_common_ptr info) { return *static_cast<JpegReader*>(info->client_data); }

[[noreturn]] void fail(j_common_ptr info) { std::longjmp(reader_of(info).failed, 1); }

void stay_silent(j_common_ptr) {}

// Warnings about data the library had to make up mean the file breaks off or is damaged inside the compressed
// data: libjpeg would go on with grey blocks, over the whole announced size even for a file of a few bytes.
// Other warnings (stray bytes between segments, which cameras write) leave the picture intact.
void on_message(j_common_ptr info, int level) {
    if (level >= 0) return;  // trace messages
    const int code = info->err->msg_code;
    if (code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF || code == JWRN_HUFF_BAD_CODE || code == JWRN_MUST_RESYNC)
        fail(info);
}

void on_progress(j_common_ptr info) {
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > MAX_JPEG_SCANS) fail(info);
}

// (x × y + 128) / 255 rounded as in the CMYK conversion the program used before, so such files keep their pixels.
uint8_t scale_by(unsigned x, unsigned y) {
    const unsigned t = x * y + 128;
    return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

// The two stages that run inside the library, each with its own jump target and no object of its own, so a
// jump changes nothing that the caller still reads.
bool read_header(JpegReader& reader, std::span<const uint8_t> bytes) {
    jpeg_decompress_struct& info = reader.info;
    if (setjmp(reader.failed)) return false;
    jpeg_create_decompress(&info);
    reader.created = true;
    info.progress = &reader.progress;
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    return true;
}

bool read_pixels(JpegReader& reader, uint8_t* pixels, size_t stride) {
    jpeg_decompress_struct& info = reader.info;
    if (setjmp(reader.failed)) return false;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

Decoded decode_jpeg(std::span<const uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > ULONG_MAX) return {};
    JpegReader reader;
    jpeg_decompress_struct& info = reader.info;
    info.err = jpeg_std_error(&reader.errors);
    reader.errors.error_exit = fail;
    reader.errors.emit_message = on_message;
    reader.errors.output_message = stay_silent;
    reader.progress.progress_monitor = on_progress;
    info.client_data = &reader;

    const bool header = read_header(reader, bytes);
    // Also when the header fails after its frame header (a frame without a scan), too large a size is the reason.
    const uint64_t width = info.image_width, height = info.image_height;
    if (width * height > MAX_DECODED_PIXELS) return {.error = DecodeError::TooLarge, .width = width, .height = height};
    if (!header) return {};
    // Huffman coding spends at least one bit on the DC coefficient of every block of a component, so a file
    // shorter than that breaks off early: refused before the pixels and the coefficients are allocated (libjpeg
    // would fill the missing blocks with grey). Arithmetic coding can spend less.
    if (!info.arith_code) {
        uint64_t fewest_blocks = UINT64_MAX;
        for (int i = 0; i < info.num_components; ++i)
            fewest_blocks = std::min<uint64_t>(
                fewest_blocks, uint64_t{info.comp_info[i].width_in_blocks} * info.comp_info[i].height_in_blocks);
        if (fewest_blocks > uint64_t{bytes.size()} * 8) return {};
    }

    // libjpeg gives the four stored channels of CMYK and YCCK (turned into Adobe's inverted CMYK), else RGBA.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    info.dct_method = JDCT_ISLOW;  // the accurate integer transform, the same on every machine
    std::vector<uint8_t> pixels;
    try {
        pixels.resize(static_cast<size_t>(width * height * 4));
    } catch (const std::bad_alloc&) {
        return {.error = DecodeError::OutOfMemory};
    }
    if (!read_pixels(reader, pixels.data(), static_cast<size_t>(width) * 4)) return {};
    if (cmyk) {
        for (size_t i = 0; i < pixels.size(); i += 4) {
            uint8_t* p = &pixels[i];
            const unsigned k = p[3];
            p[0] = scale_by(p[0], k), p[1] = scale_by(p[1], k), p[2] = scale_by(p[2], k), p[3] = 255;
        }
    }
    return {.image = RgbaBitmap{static_cast<uint32_t>(width), static_cast<uint32_t>(height), std::move(pixels)}};
}
