#include "images/png.h"

#include <spng.h>

#include <memory>
#include <new>

namespace {
struct SpngDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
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
