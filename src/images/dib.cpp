#include "images/dib.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string>

#include "base/error_texts.h"
#include "images/png.h"  // MAX_DECODED_PIXELS
#include "base/ui_lang.h"

namespace {

constexpr uint32_t CORE_HEADER_SIZE = 12;
constexpr uint32_t INFO_HEADER_SIZE = 40;
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_ALPHABITFIELDS = 6;

// Low byte first whatever the host's byte order: 0x1234 goes out as 0x34, 0x12.
void put_u16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
void put_u32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get_u32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// One colour channel described by a bit mask, scaled to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;  // the largest value of the field after shifting

    explicit Channel(uint32_t bits = 0) : mask(bits) {
        if (!mask) return;
        // For the mask 0x03e0, five trailing zeros give shift 5 and max 31.
        shift = std::countr_zero(mask);
        max = mask >> shift;
    }
    uint8_t read(uint32_t pixel) const {
        // Without a mask max is 0, so this return also keeps the division below from dividing by
        // zero.
        if (!mask) return 0;
        // 64 bits, because a wide mask times 255 would overflow 32. Adding half of max rounds to
        // the nearest value: 16 of 31 becomes (4080 + 15) / 31 = 132, and max itself becomes 255.
        const uint64_t value = (pixel & mask) >> shift;
        return static_cast<uint8_t>((value * 255 + max / 2) / max);
    }
};

// What the pixel loop needs to know about the source. palette points into the caller's buffer, so
// a Layout must not outlive it.
struct Layout {
    int64_t width = 0;
    int64_t height = 0;  // always positive here
    bool top_down = false;
    uint32_t bits = 0;
    uint32_t compression = BI_RGB;
    Channel red, green, blue, alpha;
    const uint8_t* palette = nullptr;  // colour table entries of palette_entry_size bytes, B, G, R first
    uint32_t palette_entries = 0;
    uint32_t palette_entry_size = 4;
    size_t pixels_offset = 0;
};

// Reads the header, masks and colour table; none when the buffer cannot hold what they announce.
std::optional<Layout> read_layout(std::span<const uint8_t> dib, std::optional<size_t> pixels_at) {
    if (dib.size() < 4) return std::nullopt;
    const uint32_t header_size = get_u32(dib.data());
    if (header_size > dib.size()) return std::nullopt;
    Layout layout;
    const uint8_t* h = dib.data();
    uint64_t colour_table_entries = 0;
    if (header_size == CORE_HEADER_SIZE) {
        layout.width = get_u16(h + 4);
        layout.height = get_u16(h + 6);
        layout.bits = get_u16(h + 10);
        layout.palette_entry_size = 3;
        if (layout.bits <= 8) colour_table_entries = uint64_t{1} << layout.bits;
    } else if (header_size >= INFO_HEADER_SIZE) {
        layout.width = static_cast<int32_t>(get_u32(h + 4));
        const int64_t height = static_cast<int32_t>(get_u32(h + 8));
        layout.top_down = height < 0;
        layout.height = height < 0 ? -height : height;
        layout.bits = get_u16(h + 14);
        layout.compression = get_u32(h + 16);
        const uint32_t colours_used = get_u32(h + 32);
        colour_table_entries = colours_used;
        if (layout.bits <= 8 && colours_used == 0) colour_table_entries = uint64_t{1} << layout.bits;
    } else {
        return std::nullopt;
    }
    if (layout.width <= 0 || layout.height <= 0) return std::nullopt;
    if (static_cast<uint64_t>(layout.width) * static_cast<uint64_t>(layout.height) > MAX_DECODED_PIXELS)
        return std::nullopt;

    uint64_t offset = header_size;
    const bool bitfields = layout.compression == BI_BITFIELDS || layout.compression == BI_ALPHABITFIELDS;
    const bool run_length = layout.compression == BI_RLE8 || layout.compression == BI_RLE4;
    if (layout.compression != BI_RGB && !bitfields && !run_length) return std::nullopt;
    // Run-length rows exist only bottom-up, at the depth their name says.
    if (run_length && (layout.top_down || layout.bits != (layout.compression == BI_RLE8 ? 8u : 4u)))
        return std::nullopt;
    if (bitfields) {
        if (layout.bits != 16 && layout.bits != 32) return std::nullopt;
        const uint32_t masks_after_header = layout.compression == BI_ALPHABITFIELDS ? 4 : 3;
        const uint8_t* masks = nullptr;
        if (header_size >= INFO_HEADER_SIZE + 4 * masks_after_header) {
            masks = h + INFO_HEADER_SIZE;  // inside the header (52, 56, V4, V5)
        } else {
            if (dib.size() - offset < 4 * masks_after_header) return std::nullopt;
            masks = h + offset;
            offset += 4 * masks_after_header;
        }
        layout.red = Channel(get_u32(masks));
        layout.green = Channel(get_u32(masks + 4));
        layout.blue = Channel(get_u32(masks + 8));
        if (masks_after_header == 4 || header_size >= INFO_HEADER_SIZE + 16)
            layout.alpha = Channel(get_u32(masks + 12));
    } else if (layout.bits == 16) {
        layout.red = Channel(0x7c00), layout.green = Channel(0x03e0), layout.blue = Channel(0x001f);
    } else if (layout.bits != 1 && layout.bits != 4 && layout.bits != 8 && layout.bits != 24 && layout.bits != 32) {
        return std::nullopt;
    }

    // The colour table also comes before the pixels at more than 8 bits, where it is only a hint for displays.
    const uint64_t table_size = colour_table_entries * layout.palette_entry_size;
    if (table_size > dib.size() - offset) return std::nullopt;
    if (layout.bits <= 8) {
        layout.palette = h + offset;
        layout.palette_entries = static_cast<uint32_t>(std::min<uint64_t>(colour_table_entries, 256));
    }
    offset += table_size;

    // Some programs repeat the three masks after a V4 or V5 header; they are recognised by the exact size.
    const uint64_t stride = (static_cast<uint64_t>(layout.width) * layout.bits + 31) / 32 * 4;
    const uint64_t rows_size = stride * static_cast<uint64_t>(layout.height);
    if (layout.compression == BI_BITFIELDS && header_size > INFO_HEADER_SIZE && table_size == 0 &&
        dib.size() - offset == rows_size + 12)
        offset += 12;
    // A file says where its rows begin; there may be a gap after the colour table, never an overlap.
    if (pixels_at) {
        if (*pixels_at < offset || *pixels_at > dib.size()) return std::nullopt;
        offset = *pixels_at;
    }
    layout.pixels_offset = static_cast<size_t>(offset);
    return layout;
}

// Run-length rows (BI_RLE8, BI_RLE4), bottom row first: pairs of a count and a colour index (at four bits two
// alternating indexes), or after a count of 0 an escape: 0 ends the row, 1 the image, 2 moves right and up by the
// next two bytes, 3 and more are that many indexes as they stand, padded to an even number of bytes. Pixels beyond
// the right edge are dropped; pixels that no run reaches stay transparent. False when the data ends before the
// image is complete. The work is bounded by the pixels and the bytes: runs stop at the right edge.
bool decode_run_length(const Layout& layout, std::span<const uint8_t> data, RgbaBitmap& image) {
    const auto width = static_cast<size_t>(layout.width), height = static_cast<size_t>(layout.height);
    const bool four_bits = layout.bits == 4;
    size_t x = 0, row = 0, at = 0;
    const auto put = [&](unsigned index) {
        uint8_t* out = image.pixels.data() + ((height - 1 - row) * width + x++) * 4;
        out[0] = out[1] = out[2] = 0, out[3] = 255;
        if (index >= layout.palette_entries) return;
        const uint8_t* entry = layout.palette + index * layout.palette_entry_size;
        out[0] = entry[2], out[1] = entry[1], out[2] = entry[0];
    };
    const auto nibble = [](unsigned byte, unsigned k) { return k % 2 == 0 ? byte >> 4 : byte & 0x0f; };
    while (row < height) {
        if (data.size() - at < 2) return false;
        const unsigned count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (unsigned k = 0; k < count && x < width; ++k) put(four_bits ? nibble(value, k) : value);
        } else if (value == 0) {
            x = 0, ++row;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (data.size() - at < 2) return false;
            x += data[at], row += data[at + 1];
            at += 2;
        } else {
            const size_t bytes = four_bits ? (value + 1) / 2 : value;
            if (data.size() - at < bytes) return false;
            for (unsigned k = 0; k < value && x < width; ++k)
                put(four_bits ? nibble(data[at + k / 2], k) : data[at + k]);
            at = std::min(data.size(), at + (bytes + 1) / 2 * 2);
        }
    }
    return true;
}

}  // namespace

Result<std::vector<uint8_t>> encode_dib(const RgbaBitmap& image) {
    using R = Result<std::vector<uint8_t>>;
    constexpr uint64_t INT32_LIMIT = 0x7fffffff;
    if (image.width == 0 || image.height == 0)
        return R::failure(std::string(tr("Das Bild ist leer.", "The image is empty.")));
    const uint64_t pixels_size = uint64_t{image.width} * image.height * 4;
    if (image.width > INT32_LIMIT || image.height > INT32_LIMIT || pixels_size > 0xffffffffu - INFO_HEADER_SIZE)
        return R::failure(std::string(tr("Das Bild ist zu groß.", "The image is too large.")));
    try {
        std::vector<uint8_t> out;
        out.reserve(INFO_HEADER_SIZE + static_cast<size_t>(pixels_size));
        put_u32(out, INFO_HEADER_SIZE);
        put_u32(out, image.width);
        put_u32(out, image.height);  // positive: bottom-up, the form every reader knows
        put_u16(out, 1);             // planes
        put_u16(out, 32);            // bits per pixel
        put_u32(out, BI_RGB);
        put_u32(out, static_cast<uint32_t>(pixels_size));
        for (int field = 0; field < 4; ++field) put_u32(out, 0);  // resolution, colours used and important
        out.resize(INFO_HEADER_SIZE + static_cast<size_t>(pixels_size));
        const size_t stride = size_t{image.width} * 4;
        for (uint32_t y = 0; y < image.height; ++y) {
            const uint8_t* from = image.pixels.data() + (image.height - 1 - y) * stride;
            uint8_t* to = out.data() + INFO_HEADER_SIZE + y * stride;
            for (size_t x = 0; x < stride; x += 4) {
                to[x] = from[x + 2];
                to[x + 1] = from[x + 1];
                to[x + 2] = from[x];
                to[x + 3] = from[x + 3];
            }
        }
        return R::success(std::move(out));
    } catch (const std::bad_alloc&) {
        return R::failure(std::string(out_of_memory_text()));
    }
}

std::optional<RgbaBitmap> decode_dib(std::span<const uint8_t> dib, std::optional<size_t> pixels_at) {
    const std::optional<Layout> found = read_layout(dib, pixels_at);
    if (!found) return std::nullopt;
    const Layout& layout = *found;
    const auto width = static_cast<size_t>(layout.width), height = static_cast<size_t>(layout.height);
    if (layout.compression == BI_RLE8 || layout.compression == BI_RLE4) {
        try {
            RgbaBitmap image{static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                             std::vector<uint8_t>(width * height * 4)};
            if (!decode_run_length(layout, dib.subspan(layout.pixels_offset), image)) return std::nullopt;
            return image;
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
    }
    const size_t stride = (width * layout.bits + 31) / 32 * 4;
    // Bounded by MAX_DECODED_PIXELS, so none of this overflows.
    const uint64_t needed = uint64_t{stride} * (height - 1) + (width * layout.bits + 7) / 8;
    if (needed > dib.size() - layout.pixels_offset) return std::nullopt;
    const uint8_t* rows = dib.data() + layout.pixels_offset;

    try {
        RgbaBitmap image{static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                         std::vector<uint8_t>(width * height * 4)};
        bool any_alpha = false;
        const bool has_alpha = (layout.bits == 32 && layout.compression == BI_RGB) || layout.alpha.mask != 0;
        for (size_t y = 0; y < height; ++y) {
            const uint8_t* row = rows + (layout.top_down ? y : height - 1 - y) * stride;
            uint8_t* out = image.pixels.data() + y * width * 4;
            for (size_t x = 0; x < width; ++x, out += 4) {
                uint8_t r = 0, g = 0, b = 0, a = 255;
                if (layout.bits <= 8) {
                    const unsigned per_byte = 8 / layout.bits;
                    const unsigned shift = 8 - layout.bits * (1 + x % per_byte);
                    const unsigned index = (row[x / per_byte] >> shift) & ((1u << layout.bits) - 1);
                    if (index < layout.palette_entries) {
                        const uint8_t* entry = layout.palette + index * layout.palette_entry_size;
                        b = entry[0], g = entry[1], r = entry[2];
                    }
                } else if (layout.bits == 24) {
                    b = row[x * 3], g = row[x * 3 + 1], r = row[x * 3 + 2];
                } else if (layout.bits == 32 && layout.compression == BI_RGB) {
                    b = row[x * 4], g = row[x * 4 + 1], r = row[x * 4 + 2], a = row[x * 4 + 3];
                } else {
                    const uint32_t pixel = layout.bits == 16 ? get_u16(row + x * 2) : get_u32(row + x * 4);
                    r = layout.red.read(pixel), g = layout.green.read(pixel), b = layout.blue.read(pixel);
                    if (layout.alpha.mask) a = layout.alpha.read(pixel);
                }
                out[0] = r, out[1] = g, out[2] = b, out[3] = a;
                any_alpha = any_alpha || a != 0;
            }
        }
        // Most writers leave the fourth byte zero: an image that would be wholly invisible is meant opaque.
        if (has_alpha && !any_alpha)
            for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
        return image;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}
