#include "images/png.h"

#include <spng.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cassert>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "base/error_texts.h"
#include "base/parallel.h"
#include "base/system.h"
#include "images/deflate.h"
#include "images/file_replace.h"
#include "images/png_filter.h"
#include "base/ui_lang.h"

namespace {
// The pixels to encode, owned by the caller.
struct RgbaPixels {
    uint32_t width = 0, height = 0;
    const uint8_t* pixels = nullptr;
};

struct SpngDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint32_t PNG_MAX_SIDE = 0x7fffffff;

// CMF 0x78 (deflate, 32 KB window) and FLG 0x5e (a fast compressor, no dictionary, check bits).
constexpr uint8_t ZLIB_HEADER[2] = {0x78, 0x5e};
constexpr size_t DEFLATE_WINDOW = 32768;
// Raw bytes per strip: large enough that priming each strip with the window before it costs little, small enough
// that a 4K screenshot gives every core several strips.
constexpr size_t STRIP_BYTES = size_t{1} << 20;
constexpr unsigned MAX_THREADS = 8;

void put_big_endian(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value >> 24), p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8), p[3] = static_cast<uint8_t>(value);
}

void append_chunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, size_t length) {
    const size_t at = out.size();
    out.resize(at + 12 + length);
    put_big_endian(&out[at], static_cast<uint32_t>(length));
    std::memcpy(&out[at + 4], type, 4);
    if (length) std::memcpy(&out[at + 8], data, length);
    put_big_endian(&out[at + 8 + length], static_cast<uint32_t>(crc32_z(0, &out[at + 4], 4 + length)));
}

// Horizontal bands of rows, each deflated on its own into one IDAT chunk. Every strip but the last ends on a byte
// boundary with an empty stored block, so that the chunks read as one zlib stream; each may match into the 32 KB
// of filtered data before it, so that matches across the seam are not lost.
struct Strip {
    uint32_t first_row = 0, rows = 0;
    std::vector<uint8_t> chunk;  // length, "IDAT", data, CRC
    uLong adler = 0;             // of the strip's filtered rows
};

// One per worker: the deflate encoder's buffers, the buffer of filtered rows and, for RGB, the two rows (this one
// and the one above) with their alpha dropped.
struct StripEncoder {
    DeflateScratch deflate;
    std::vector<uint8_t> filtered;
    std::vector<uint8_t> packed[2];
};

// The RGB of pixels RGBA pixels; false when one of them is not fully opaque.
bool pack_opaque_rgb(const uint8_t* rgba, size_t pixels, uint8_t* rgb) {
    uint8_t alpha = 255;
    for (size_t i = 0; i < pixels; ++i) {
        rgb[3 * i] = rgba[4 * i], rgb[3 * i + 1] = rgba[4 * i + 1], rgb[3 * i + 2] = rgba[4 * i + 2];
        alpha &= rgba[4 * i + 3];
    }
    return alpha == 255;
}

// Filtered photographs are noise to a matcher: its short matches cost more bits than the literals they replace, so
// such strips come out 4 % smaller and three times as fast coded with Huffman codes alone. Their
// filtered bytes carry more than this many bits each (order-0 entropy); screenshots' text, chrome and even a photo
// beside them stay far below, where matching wins by half or more (bench/png_bench.cpp).
constexpr double NOISE_BITS_PER_BYTE = 4.0;
// Every so many rows of a strip go into the entropy estimate: enough to tell noise from a screen.
constexpr uint32_t ENTROPY_ROW_STEP = 8;

bool is_noise(const uint8_t* data, size_t row_bytes, uint32_t rows) {
    uint32_t counts[256] = {};
    size_t sampled = 0;
    for (uint32_t row = 0; row < rows; row += ENTROPY_ROW_STEP) {
        const uint8_t* bytes = data + size_t{row} * row_bytes;
        for (size_t i = 0; i < row_bytes; ++i) ++counts[bytes[i]];
        sampled += row_bytes;
    }
    double bits = 0;
    for (const uint32_t count : counts)
        if (count) bits += count * std::log2(static_cast<double>(sampled) / count);
    return bits > NOISE_BITS_PER_BYTE * static_cast<double>(sampled);
}

// zlib's Adler-32 goes a byte at a time and took a twentieth of the encoder's time on one core. Sixteen bytes at a
// time: each block's plain sum by _mm_sad_epu8, its sum weighted by position by _mm_madd_epi16, and the sum of
// the running plain sums, which carries the weight of the bytes before each block.
uint32_t adler32_of(const uint8_t* data, size_t length) {
    constexpr uint32_t BASE = 65521;
    uint64_t s1 = 1, s2 = 0;
#if defined(__SSE2__)
    // Blocks this small keep every 32-bit lane below 2^31 before the sums are reduced.
    constexpr size_t BLOCKS_PER_ROUND = 346;
    const __m128i zero = _mm_setzero_si128();
    const __m128i low_weights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i high_weights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (length >= 16) {
        const size_t blocks = std::min(length / 16, BLOCKS_PER_ROUND);
        __m128i sums = zero, running = zero, weighted = zero;
        for (size_t k = 0; k < blocks; ++k, data += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
            running = _mm_add_epi64(running, sums);
            sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), low_weights));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), high_weights));
        }
        alignas(16) uint64_t sum_lanes[2], running_lanes[2];
        alignas(16) uint32_t weighted_lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(sum_lanes), sums);
        _mm_store_si128(reinterpret_cast<__m128i*>(running_lanes), running);
        _mm_store_si128(reinterpret_cast<__m128i*>(weighted_lanes), weighted);
        s2 += 16 * blocks * s1 + 16 * (running_lanes[0] + running_lanes[1]) + weighted_lanes[0] + weighted_lanes[1] +
              weighted_lanes[2] + weighted_lanes[3];
        s1 += sum_lanes[0] + sum_lanes[1];
        s1 %= BASE, s2 %= BASE;
        length -= 16 * blocks;
    }
#endif
    for (size_t i = 0; i < length; ++i) {
        s1 += data[i], s2 += s1;
        if ((i & 4095) == 4095) s1 %= BASE, s2 %= BASE;
    }
    s1 %= BASE, s2 %= BASE;
    return static_cast<uint32_t>(s2 << 16 | s1);
}

enum class StripOutcome { Done, NotOpaque, OutOfMemory };

// channels is 3 (the image is written as RGB, which holds only while every alpha is 255) or 4.
StripOutcome encode_strip(const RgbaPixels& image, size_t channels, Strip& strip, bool last,
                          StripEncoder& encoder) try {
    const size_t stride = size_t{image.width} * channels, row_bytes = stride + 1;
    // The rows whose filtered bytes make up the dictionary are filtered here again: a few rows per strip, cheaper
    // than waiting for the strip above.
    const uint32_t dictionary_rows =
        static_cast<uint32_t>(std::min<size_t>((DEFLATE_WINDOW + row_bytes - 1) / row_bytes, strip.first_row));
    const uint32_t first = strip.first_row - dictionary_rows;
    const size_t dictionary_bytes = std::min(size_t{dictionary_rows} * row_bytes, DEFLATE_WINDOW);
    encoder.filtered.resize(size_t{dictionary_rows + strip.rows} * row_bytes);
    // Row y as it is written: the image's own row for RGBA, else its colours packed into one of two buffers,
    // so that the row above is still there when it is the previous one.
    bool opaque = true;
    const auto written_row = [&](uint32_t y) -> const uint8_t* {
        const uint8_t* rgba = image.pixels + size_t{y} * image.width * 4;
        if (channels == 4) return rgba;
        uint8_t* rgb = encoder.packed[y & 1].data();
        opaque &= pack_opaque_rgb(rgba, image.width, rgb);
        return rgb;
    };
    if (channels == 3)
        for (std::vector<uint8_t>& packed : encoder.packed) packed.resize(stride);
    std::vector<uint8_t> zero_row;
    const uint8_t* prev = nullptr;
    if (first == 0) {
        zero_row.assign(stride, 0);
        prev = zero_row.data();
    } else {
        prev = written_row(first - 1);
    }
    for (uint32_t y = first; y < strip.first_row + strip.rows; ++y) {
        const uint8_t* row = written_row(y);
        filter_row(row, prev, stride, channels, encoder.filtered.data() + size_t{y - first} * row_bytes);
        prev = row;
    }
    if (!opaque) return StripOutcome::NotOpaque;
    const uint8_t* data = encoder.filtered.data() + size_t{dictionary_rows} * row_bytes;
    const size_t data_bytes = size_t{strip.rows} * row_bytes;

    std::vector<uint8_t>& chunk = strip.chunk;
    chunk.clear();
    chunk.resize(8);
    if (strip.first_row == 0) chunk.insert(chunk.end(), std::begin(ZLIB_HEADER), std::end(ZLIB_HEADER));
    deflate_part(data, data_bytes, dictionary_bytes, last,
                 is_noise(data, row_bytes, strip.rows) ? DeflateMatching::LiteralsOnly : DeflateMatching::Repeats,
                 encoder.deflate, chunk);
    const size_t written = chunk.size();
    chunk.resize(written + 4);
    put_big_endian(&chunk[0], static_cast<uint32_t>(written - 8));
    std::memcpy(&chunk[4], "IDAT", 4);
    put_big_endian(&chunk[written], static_cast<uint32_t>(crc32_z(0, &chunk[4], written - 4)));
    strip.adler = adler32_of(data, data_bytes);
    return StripOutcome::Done;
} catch (const std::bad_alloc&) {
    return StripOutcome::OutOfMemory;
}

// Cuts the image into strips of about STRIP_BYTES raw bytes and deflates them on several threads. Stops at the
// first strip that finds a pixel which is not opaque while writing RGB.
StripOutcome encode_strips(const RgbaPixels& image, size_t channels, std::vector<Strip>& strips) try {
    const size_t row_bytes = size_t{image.width} * channels + 1;
    const uint32_t rows_per_strip = static_cast<uint32_t>(std::clamp<size_t>(STRIP_BYTES / row_bytes, 1, image.height));
    strips.assign((image.height + rows_per_strip - 1) / rows_per_strip, Strip{});
    for (size_t k = 0; k < strips.size(); ++k) {
        strips[k].first_row = static_cast<uint32_t>(k * rows_per_strip);
        strips[k].rows = std::min(rows_per_strip, image.height - strips[k].first_row);
    }

    // Workers take strips in order from a shared counter; the calling thread is one of them.
    std::atomic<size_t> next_strip{0};
    std::atomic<StripOutcome> outcome{StripOutcome::Done};
    const auto work = [&] {
        StripEncoder encoder;
        while (outcome == StripOutcome::Done) {
            const size_t k = next_strip++;
            if (k >= strips.size()) break;
            const StripOutcome done = encode_strip(image, channels, strips[k], k + 1 == strips.size(), encoder);
            if (done != StripOutcome::Done) outcome = done;
        }
    };
    const unsigned threads = static_cast<unsigned>(
        std::min<size_t>({size_t{usable_processors()}, MAX_THREADS, strips.size()}));
    // Every worker takes strips until none is left, so a worker whose thread cannot be had costs nothing.
    run_parts(threads, [&](unsigned) { work(); });
    return outcome;
} catch (const std::bad_alloc&) {
    return StripOutcome::OutOfMemory;
}

}  // namespace

std::optional<RgbaBitmap> read_png(std::span<const uint8_t> data) {
    std::unique_ptr<spng_ctx, SpngDeleter> ctx{spng_ctx_new(0)};
    if (!ctx) return std::nullopt;
    // The header announces the size before anything is allocated; refuse oversized images there.
    spng_set_image_limits(ctx.get(), 1u << 24, 1u << 24);
    spng_set_crc_action(ctx.get(), SPNG_CRC_USE, SPNG_CRC_USE);
    if (spng_set_png_buffer(ctx.get(), data.data(), data.size()) != 0) return std::nullopt;
    spng_ihdr header{};
    if (spng_get_ihdr(ctx.get(), &header) != 0) return std::nullopt;
    if (uint64_t{header.width} * header.height > MAX_DECODED_PIXELS) return std::nullopt;
    size_t size = 0;
    if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0) return std::nullopt;
    try {
        RgbaBitmap image{header.width, header.height, std::vector<uint8_t>(size)};
        if (spng_decode_image(ctx.get(), image.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0)
            return std::nullopt;
        return image;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

Result<std::vector<uint8_t>> encode_png(const RgbaBitmap& image) {
    return encode_png(image.width, image.height, image.pixels);
}

Result<std::vector<uint8_t>> encode_png(uint32_t width, uint32_t height, std::span<const uint8_t> rgba) {
    assert(rgba.size() == size_t{width} * height * 4 && "RGBA pixels are width × height × 4 bytes");
    const RgbaPixels image{width, height, rgba.data()};
    using R = Result<std::vector<uint8_t>>;
    if (image.width == 0 || image.height == 0)
        return R::failure(std::string(tr("Ein Bild ohne Pixel lässt sich nicht als PNG schreiben.",
                                         "An image without pixels cannot be written as PNG.")));
    if (image.width > PNG_MAX_SIDE || image.height > PNG_MAX_SIDE)
        return R::failure(
            std::string(tr("Das Bild ist zu groß für eine PNG-Datei.", "The image is too large for a PNG file.")));

    // Every screen capture is opaque: written as RGB it is a quarter smaller before deflate and smaller after.
    // Whether the image is opaque is learnt while the rows are packed; one that is not is written again as RGBA.
    size_t channels = 3;
    std::vector<Strip> strips;
    StripOutcome outcome = encode_strips(image, channels, strips);
    if (outcome == StripOutcome::NotOpaque) outcome = encode_strips(image, channels = 4, strips);
    if (outcome != StripOutcome::Done) return R::failure(std::string(out_of_memory_text()));
    const size_t row_bytes = size_t{image.width} * channels + 1;

    // The stream's check value over all strips' data, from the strips' own ones.
    uLong adler = adler32(0, nullptr, 0);
    size_t chunk_bytes = 0;
    for (const Strip& strip : strips) {
        adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(size_t{strip.rows} * row_bytes));
        chunk_bytes += strip.chunk.size();
    }
    uint8_t ihdr[13] = {};
    put_big_endian(ihdr, image.width);
    put_big_endian(ihdr + 4, image.height);
    ihdr[8] = 8;  // bit depth
    ihdr[9] = channels == 3 ? 2 : 6;  // colour type RGB or RGBA; compression, filter method and interlace stay 0
    uint8_t adler_bytes[4];
    put_big_endian(adler_bytes, static_cast<uint32_t>(adler));
    std::vector<uint8_t> out;
    try {
        out.reserve(sizeof PNG_SIGNATURE + (12 + sizeof ihdr) + chunk_bytes + (12 + sizeof adler_bytes) + 12);
    } catch (const std::bad_alloc&) {
        return R::failure(std::string(out_of_memory_text()));
    }
    out.insert(out.end(), std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE));
    append_chunk(out, "IHDR", ihdr, sizeof ihdr);
    for (const Strip& strip : strips) out.insert(out.end(), strip.chunk.begin(), strip.chunk.end());
    // The check value is known only once every strip is done, so it travels in an IDAT of its own.
    append_chunk(out, "IDAT", adler_bytes, sizeof adler_bytes);
    append_chunk(out, "IEND", nullptr, 0);
    return R::success(std::move(out));
}

Result<> write_png(const std::filesystem::path& path, const RgbaBitmap& image) {
    return write_png(path, image.width, image.height, image.pixels);
}

Result<> write_png(const std::filesystem::path& path, uint32_t width, uint32_t height, std::span<const uint8_t> rgba) {
    Result<std::vector<uint8_t>> png = encode_png(width, height, rgba);
    if (!png.ok()) return Result<>::failure(std::move(png.error));
    FileReplaceError written = replace_file(path, *png.value);
    if (!written.ok()) return Result<>::failure(std::move(written.text));
    return Result<>::success();
}
