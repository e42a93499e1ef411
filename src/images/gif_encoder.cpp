/*
 * Writes an RGBA image as a one-frame GIF89a in memory. A first pass gives each distinct opaque
 * colour its own palette entry; when there are more than the table has room for, the pixels are
 * counted into a coarse histogram, median cut derives the palette from it, and a second pass maps
 * pixels bin by bin. Either way the result is one index per pixel plus a palette, to which the
 * transparent entry is appended last. Only then are header, colour table and LZW data written,
 * since their sizes depend on the final palette.
 */
#include "images/gif_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "base/error_texts.h"
#include "base/ui_lang.h"

namespace {

// Also the limit that keeps a palette index within a uint8_t.
constexpr uint32_t MAX_PALETTE = 256;
constexpr uint32_t MAX_CODE = 4095;  // LZW codes are at most 12 bits

// GIF pixels are either opaque or transparent, so alpha is cut in the middle: 127 becomes
// transparent, 128 fully opaque.
bool is_transparent(const uint8_t* pixel) { return pixel[3] < 128; }
uint32_t rgb_of(const uint8_t* pixel) { return uint32_t{pixel[0]} << 16 | uint32_t{pixel[1]} << 8 | pixel[2]; }

// Open addressing over 24-bit colours; large enough for 256 colours at a low load.
struct ColourIndex {
    // A power of two, since probing wraps with SLOTS - 1. The shift by 22 in find_or_add_colour
    // yields 10 bits, 0 to 1023, and has to change along with it.
    static constexpr uint32_t SLOTS = 1024;
    static constexpr uint32_t USED = 1u << 24;  // marks a taken slot, so that black is a key like any other
    std::array<uint32_t, SLOTS> keys{};
    std::array<uint8_t, SLOTS> indexes{};
    std::vector<uint32_t> colours;
};

// The colour's palette index, adding it when there is room; none when max_colours are taken already.
std::optional<uint8_t> find_or_add_colour(ColourIndex& index, uint32_t rgb, uint32_t max_colours) {
    const uint32_t key = rgb | ColourIndex::USED;
    // The top 10 bits of the product choose the first slot. The probe ends because at most 256 of
    // the 1024 slots are ever taken.
    uint32_t slot = (rgb * 2654435761u) >> 22;
    while (index.keys[slot] && index.keys[slot] != key) slot = (slot + 1) & (ColourIndex::SLOTS - 1);
    if (index.keys[slot]) return index.indexes[slot];
    // Tested after the lookup, so a colour already in the table is still found when the palette is
    // full.
    if (index.colours.size() >= max_colours) return std::nullopt;
    index.keys[slot] = key;
    index.indexes[slot] = static_cast<uint8_t>(index.colours.size());
    index.colours.push_back(rgb);
    return index.indexes[slot];
}

// ---- Median cut over 5 bits per channel

uint32_t bin_of(const uint8_t* pixel) {
    // Red lands in bits 10 to 14, green in 5 to 9, blue in 0 to 4. Example: (255, 128, 8) gives
    // 31, 16, 1, so bin 31744 + 512 + 1 = 32257.
    return uint32_t{pixel[0]} >> 3 << 10 | uint32_t{pixel[1]} >> 3 << 5 | pixel[2] >> 3;
}
// Axis 0 is red, 1 green, 2 blue; the result is 0 to 31.
int bin_axis(uint32_t bin, int axis) { return static_cast<int>(bin >> (10 - 5 * axis) & 31); }

// The sums keep the full 8-bit channel values, so averages are finer than the 5-bit bin. They need
// 64 bits: a large image exceeds 32 bits in a single channel.
struct Bin {
    uint64_t count = 0;
    uint64_t sum[3] = {};
};

// A half-open range, end excluded. count is in pixels, not bins, and longest_range in 5-bit steps.
struct Box {
    size_t begin, end;  // range of the bin list
    uint64_t count;
    int longest_axis, longest_range;
};

// Measures the bins actually present, so a box shrinks to its contents after each cut. On equal
// ranges the earlier axis wins.
Box make_box(const std::vector<uint32_t>& bins, const std::vector<Bin>& histogram, size_t begin, size_t end) {
    int low[3] = {31, 31, 31}, high[3] = {0, 0, 0};
    uint64_t count = 0;
    for (size_t i = begin; i < end; ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], bin_axis(bins[i], axis));
            high[axis] = std::max(high[axis], bin_axis(bins[i], axis));
        }
        count += histogram[bins[i]].count;
    }
    Box box{begin, end, count, 0, high[0] - low[0]};
    for (int axis = 1; axis < 3; ++axis)
        if (high[axis] - low[axis] > box.longest_range)
            box.longest_axis = axis, box.longest_range = high[axis] - low[axis];
    return box;
}

// Up to max_colours palette colours; each bin is mapped to the nearest of them.
std::vector<uint32_t> median_cut_palette(const std::vector<Bin>& histogram, uint32_t max_colours) {
    // At least one bin must be occupied, or the averages below would divide by 0. encode_gif comes
    // here only after finding more opaque colours than fit.
    std::vector<uint32_t> bins;
    for (uint32_t bin = 0; bin < histogram.size(); ++bin)
        if (histogram[bin].count) bins.push_back(bin);
    std::vector<Box> boxes{make_box(bins, histogram, 0, bins.size())};
    // The boxes always partition the bin list. The palette can end up smaller than max_colours
    // when many similar colours share few bins.
    while (boxes.size() < max_colours) {
        // The box spread widest along one axis is cut there, at the pixel-weighted median.
        auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return a.longest_range != b.longest_range ? a.longest_range < b.longest_range : a.count < b.count;
        });
        if (widest->longest_range == 0) break;  // every box is one bin
        // A copy, because *widest is overwritten with the first half while box.end is still needed
        // for the second.
        const Box box = *widest;
        // Only this box's range is reordered, so the ranges of the other boxes stay valid.
        std::sort(
            bins.begin() + static_cast<ptrdiff_t>(box.begin), bins.begin() + static_cast<ptrdiff_t>(box.end),
            [&](uint32_t a, uint32_t b) { return bin_axis(a, box.longest_axis) < bin_axis(b, box.longest_axis); });
        // Both halves get at least one bin: cut starts one past begin and stops one short of end.
        // Example: pixel counts 10, 50, 20, 20 (100 in all) give below = 10, then 60, and the cut
        // falls after the second bin.
        size_t cut = box.begin + 1;
        uint64_t below = histogram[bins[box.begin]].count;
        while (cut + 1 < box.end && below * 2 < box.count) below += histogram[bins[cut++]].count;
        *widest = make_box(bins, histogram, box.begin, cut);
        boxes.push_back(make_box(bins, histogram, cut, box.end));
    }
    std::vector<uint32_t> palette;
    for (const Box& box : boxes) {
        uint64_t sum[3] = {};
        for (size_t i = box.begin; i < box.end; ++i)
            for (int axis = 0; axis < 3; ++axis) sum[axis] += histogram[bins[i]].sum[axis];
        uint32_t rgb = 0;
        // Mean rounded to nearest by adding half the count: sum 10 over 4 pixels gives (10 + 2) /
        // 4 = 3.
        for (int axis = 0; axis < 3; ++axis)
            rgb = rgb << 8 | static_cast<uint32_t>((sum[axis] + box.count / 2) / box.count);
        palette.push_back(rgb);
    }
    return palette;
}

// Takes a bin's sums rather than a pixel, so all pixels of a bin get the same entry, which need
// not come from the box that held the bin. count must not be 0; on equal distance the lower index
// stays.
uint8_t nearest_colour(const std::vector<uint32_t>& palette, const uint64_t sum[3], uint64_t count) {
    int64_t best_distance = std::numeric_limits<int64_t>::max();
    uint8_t best = 0;
    for (size_t i = 0; i < palette.size(); ++i) {
        int64_t distance = 0;
        for (int axis = 0; axis < 3; ++axis) {
            const int64_t mean = static_cast<int64_t>((sum[axis] + count / 2) / count);
            const int64_t d = mean - (palette[i] >> (16 - 8 * axis) & 255);
            distance += d * d;
        }
        if (distance < best_distance) best_distance = distance, best = static_cast<uint8_t>(i);
    }
    return best;
}

// ---- LZW, as GIF decoders expect it: codes packed from the low bit, a clear code first and whenever the table
// is full, and a code width that grows when the decoder's next free code reaches a power of two.

std::vector<uint8_t> lzw_compress(const std::vector<uint8_t>& indexes, int min_code_size) {
    constexpr uint32_t SLOTS = 8192;  // open addressing over (prefix code, next index), at most 4096 entries
    // Cannot be a real key: prefixes are at most 4095, so keys stay below 2^20.
    constexpr uint32_t EMPTY = 0xffffffff;
    // Indexes must be below clear, because each index is also its own code. With min_code_size 2,
    // clear is 4, end is 5 and the first free code is 6.
    const uint32_t clear = 1u << min_code_size, end = clear + 1;
    std::vector<uint8_t> out;
    std::vector<uint32_t> keys(SLOTS, EMPTY);
    std::vector<uint16_t> codes(SLOTS);
    uint32_t next_code = clear + 2;
    uint64_t bits = 0;
    int bit_count = 0;
    // The decoder reads each code with the width its own table has reached, which runs one entry behind ours.
    const auto emit = [&](uint32_t code) {
        // With min_code_size 2, the width is 3 bits while next_code is 6 to 8 and 4 bits from 9
        // on, as bit_width(7) is 3 and bit_width(8) is 4.
        const int width = std::clamp(static_cast<int>(std::bit_width(next_code - 1)), min_code_size + 1, 12);
        bits |= uint64_t{code} << bit_count;
        bit_count += width;
        for (; bit_count >= 8; bit_count -= 8, bits >>= 8) out.push_back(static_cast<uint8_t>(bits));
    };
    emit(clear);
    // prefix is the code of the longest run matched so far. Reading indexes[0] needs a non-empty
    // list; encode_gif has refused empty images.
    uint32_t prefix = indexes[0];
    for (size_t i = 1; i < indexes.size(); ++i) {
        const uint32_t key = prefix << 8 | indexes[i];
        // The top 13 bits of the product, matching the 8192 slots.
        uint32_t slot = (key * 2654435761u) >> 19;
        while (keys[slot] != EMPTY && keys[slot] != key) slot = (slot + 1) & (SLOTS - 1);
        if (keys[slot] == key) {
            prefix = codes[slot];
            continue;
        }
        // Sent before the new entry is counted, because emit derives the width from next_code.
        emit(prefix);
        keys[slot] = key;
        codes[slot] = static_cast<uint16_t>(next_code++);
        // The clear code goes out before next_code is reset, so it still has the full table's 12
        // bits. Emptying keys is enough: codes are read only where a key matches.
        if (next_code > MAX_CODE) {
            emit(clear);
            std::fill(keys.begin(), keys.end(), EMPTY);
            next_code = clear + 2;
        }
        // The index that broke the match begins the next run, also after a clear.
        prefix = indexes[i];
    }
    emit(prefix);
    emit(end);
    // Fewer than 8 bits remain; the unused high bits of the last byte are 0.
    if (bit_count > 0) out.push_back(static_cast<uint8_t>(bits));
    return out;
}

// Low byte first, as GIF stores its sizes. Higher bits are dropped, so values must fit in 16 bits.
void put_u16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

Result<std::vector<uint8_t>> encode_gif(const RgbaBitmap& image) {
    using R = Result<std::vector<uint8_t>>;
    if (image.width == 0 || image.height == 0)
        return R::failure(std::string(tr("Das Bild ist leer.", "The image is empty.")));
    if (image.width > 65535 || image.height > 65535)
        return R::failure(std::string(tr("GIF-Bilder können höchstens 65.535 Pixel breit und hoch sein.",
                                         "GIF images can be at most 65,535 pixels wide and high.")));
    try {
        const size_t count = size_t{image.width} * image.height;
        const uint8_t* pixels = image.pixels.data();
        bool any_transparent = false;
        // Must be known before colours are collected, since it decides whether 255 or 256 may be
        // used.
        for (size_t i = 0; i < count && !any_transparent; ++i) any_transparent = is_transparent(pixels + i * 4);
        // The transparent colour takes the entry after the opaque ones.
        const uint32_t opaque_colours = any_transparent ? MAX_PALETTE - 1 : MAX_PALETTE;

        // Transparent pixels keep 0 until their real index is known, after the palette is
        // complete.
        std::vector<uint8_t> indexes(count);
        std::vector<uint32_t> palette;
        ColourIndex exact;
        bool fits = true;
        for (size_t i = 0; i < count && fits; ++i) {
            const uint8_t* pixel = pixels + i * 4;
            if (is_transparent(pixel)) continue;
            const std::optional<uint8_t> index = find_or_add_colour(exact, rgb_of(pixel), opaque_colours);
            if (index) indexes[i] = *index;
            else fits = false;
        }
        if (fits) {
            palette = exact.colours;
        } else {
            // One bin for each 15-bit value bin_of can return. Indexes from the abandoned exact
            // pass are all overwritten below.
            std::vector<Bin> histogram(1u << 15);
            for (size_t i = 0; i < count; ++i) {
                const uint8_t* pixel = pixels + i * 4;
                if (is_transparent(pixel)) continue;
                Bin& bin = histogram[bin_of(pixel)];
                ++bin.count;
                for (int axis = 0; axis < 3; ++axis) bin.sum[axis] += pixel[axis];
            }
            palette = median_cut_palette(histogram, opaque_colours);
            // Caches the answer per bin, so the palette is searched once for each occupied bin; -1
            // means not yet searched.
            std::vector<int16_t> nearest(histogram.size(), -1);
            for (size_t i = 0; i < count; ++i) {
                const uint8_t* pixel = pixels + i * 4;
                if (is_transparent(pixel)) continue;
                const uint32_t bin = bin_of(pixel);
                if (nearest[bin] < 0) nearest[bin] = nearest_colour(palette, histogram[bin].sum, histogram[bin].count);
                indexes[i] = static_cast<uint8_t>(nearest[bin]);
            }
        }
        // At most 255 when transparency is present. For a full palette of 256 without it the cast
        // gives 0, which is then not used.
        const auto transparent_index = static_cast<uint8_t>(palette.size());
        if (any_transparent) {
            for (size_t i = 0; i < count; ++i)
                if (is_transparent(pixels + i * 4)) indexes[i] = transparent_index;
            palette.push_back(0);
        }

        // The colour table holds 2^n entries, n from 1 to 8; LZW starts at n bits, at least 2.
        const int table_bits = std::max(1, static_cast<int>(std::bit_width(std::max<size_t>(palette.size(), 2) - 1)));
        std::vector<uint8_t> out;
        out.reserve(count / 4 + 1024);
        for (char c : std::string_view("GIF89a")) out.push_back(static_cast<uint8_t>(c));
        put_u16(out, image.width);
        put_u16(out, image.height);
        out.push_back(static_cast<uint8_t>(0x80 | 7 << 4 | (table_bits - 1)));  // global table, 8-bit colour
        out.push_back(0);                                                       // background colour
        out.push_back(0);                                                       // aspect ratio
        // Unused entries are filled with black: 5 colours need table_bits 3, so 8 entries with 3
        // as filling.
        for (uint32_t i = 0; i < 1u << table_bits; ++i) {
            const uint32_t rgb = i < palette.size() ? palette[i] : 0;
            out.push_back(static_cast<uint8_t>(rgb >> 16));
            out.push_back(static_cast<uint8_t>(rgb >> 8));
            out.push_back(static_cast<uint8_t>(rgb));
        }
        if (any_transparent) {
            // A graphic control extension: flag 0x01 says the transparent index counts, the delay
            // is 0. It precedes the image descriptor because it applies to the image that follows.
            const uint8_t control[] = {0x21, 0xf9, 4, 0x01, 0, 0, transparent_index, 0};
            out.insert(out.end(), std::begin(control), std::end(control));
        }
        out.push_back(0x2c);  // image descriptor: the whole screen, no local table, not interlaced
        put_u16(out, 0);
        put_u16(out, 0);
        put_u16(out, image.width);
        put_u16(out, image.height);
        out.push_back(0);
        const int min_code_size = std::max(2, table_bits);
        out.push_back(static_cast<uint8_t>(min_code_size));
        const std::vector<uint8_t> data = lzw_compress(indexes, min_code_size);
        // Image data travels in blocks of 1 to 255 bytes, each after its length: 600 bytes become
        // 255, 255 and 90. A length of 0 would end the data.
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t length = std::min<size_t>(255, data.size() - at);
            out.push_back(static_cast<uint8_t>(length));
            out.insert(out.end(), data.begin() + static_cast<ptrdiff_t>(at),
                       data.begin() + static_cast<ptrdiff_t>(at + length));
        }
        out.push_back(0);     // end of the image data
        out.push_back(0x3b);  // trailer
        return R::success(std::move(out));
    } catch (const std::bad_alloc&) {
        return R::failure(std::string(out_of_memory_text()));
    }
}
