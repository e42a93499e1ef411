#include "images/png.h"

#include <spng.h>
#include <zlib.h>

#include <cassert>
#include <memory>
#include <new>

#include "images/file_replace.h"
#include "images/png_filter.h"

namespace {
struct SpngDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

constexpr int PNG_ZLIB_LEVEL = 1;
constexpr int PNG_ZLIB_STRATEGY = Z_DEFAULT_STRATEGY;

// spng hands the encoded stream out in pieces; collecting them ourselves avoids its malloc'd buffer and a copy.
int append_to_vector(spng_ctx*, void* user, void* data, size_t length) {
    auto& out = *static_cast<std::vector<uint8_t>*>(user);
    try {
        const auto* bytes = static_cast<const uint8_t*>(data);
        out.insert(out.end(), bytes, bytes + length);
    } catch (const std::bad_alloc&) {
        return SPNG_IO_ERROR;
    }
    return 0;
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
    assert(image.pixels.size() == size_t{image.width} * image.height * 4 &&
           "an RgbaBitmap holds width × height × 4 bytes");
    using R = Result<std::vector<uint8_t>>;
    std::unique_ptr<spng_ctx, SpngDeleter> ctx{spng_ctx_new(SPNG_CTX_ENCODER)};
    if (!ctx) return R::failure(spng_strerror(SPNG_EMEM));
    std::vector<uint8_t> out;
    std::vector<uint8_t> zero_row;
    try {
        // Screenshots compress to a tenth of their raw size or less; reserving that saves most regrowth.
        out.reserve(image.pixels.size() / 10 + 1024);
        zero_row.resize(size_t{image.width} * 4);
    } catch (const std::bad_alloc&) {
        return R::failure(spng_strerror(SPNG_EMEM));
    }
    spng_ihdr header{};
    header.width = image.width;
    header.height = image.height;
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    int error = spng_set_png_stream(ctx.get(), append_to_vector, &out);
    if (!error) error = spng_set_ihdr(ctx.get(), &header);
    // zlib's fastest matching level: with good row filters it stays within a few percent of the default level's
    // size on screenshots at a third of its time (bench/png_bench.cpp).
    if (!error) error = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, PNG_ZLIB_LEVEL);
    if (!error) error = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, PNG_ZLIB_STRATEGY);
    // Row by row, so that each row gets the filter chosen above; spng reads the choice anew for every row.
    if (!error)
        error = spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    const size_t stride = size_t{image.width} * 4;
    for (uint32_t y = 0; !error && y < image.height; ++y) {
        const uint8_t* row = image.pixels.data() + y * stride;
        const uint8_t* prev = y ? row - stride : zero_row.data();
        const int filter = choose_row_filter(row, prev, stride);
        error = spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE << filter);
        if (!error) error = spng_encode_row(ctx.get(), row, stride);
        if (error == SPNG_EOI && y + 1 == image.height) error = 0;  // the last row ends the image
    }
    if (error) return R::failure(spng_strerror(error));
    return R::success(std::move(out));
}

Result<> write_png(const std::filesystem::path& path, const RgbaBitmap& image) {
    Result<std::vector<uint8_t>> png = encode_png(image);
    if (!png.ok()) return Result<>::failure(std::move(png.error));
    FileReplaceError written = replace_file(path, *png.value);
    if (!written.ok()) return Result<>::failure(std::move(written.text));
    return Result<>::success();
}
