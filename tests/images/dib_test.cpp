/*
 * Builds small bitmaps byte by byte, runs them through decode_dib and compares the result with one
 * known 3 × 2 picture, then checks the layout that encode_dib writes. An input is put together in
 * file order: a header, then masks or a colour table where the form has them, then the rows,
 * joined by concat. The colours in EXPECTED feed the row writers, the colour tables and the
 * comparison alike, and the run-length data names them by their position, so their order must not
 * change. Damaged or oversized inputs must give an empty result, the oversized one without a large
 * allocation.
 */
#include "images/dib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allocation_probe.h"
#include "image_test_util.h"

namespace {

// Little-endian byte builder for the headers other programs write.
struct Bytes {
    std::vector<uint8_t> b;
    // The cast keeps the low eight bits, which the wider writers rely on. The comma returns the
    // builder itself, so calls can be chained.
    Bytes& u8(uint32_t v) { return b.push_back(static_cast<uint8_t>(v)), *this; }
    // 0x1234 becomes 0x34, 0x12: the low byte goes first and u8 cuts off the rest.
    Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v & 0xffff).u16(v >> 16); }
    // Zero is a valid count and adds nothing, as for rows that need no padding.
    Bytes& zeros(size_t n) { return b.insert(b.end(), n, 0), *this; }
    Bytes& raw(std::initializer_list<uint8_t> bytes) { return b.insert(b.end(), bytes), *this; }
};

// BITMAPINFOHEADER family: size, width, height, planes, bits, compression, then size image, resolution and
// colour counts; larger headers get their masks at byte 40 and zeros after.
Bytes info_header(uint32_t size, int32_t width, int32_t height, uint32_t bits, uint32_t compression,
                  uint32_t colours_used = 0, std::initializer_list<uint32_t> masks = {}) {
    Bytes h;
    // A negative height goes through the cast as two's complement: -2 is stored as 0xfffffffe,
    // which marks a top-down image.
    h.u32(size).u32(static_cast<uint32_t>(width)).u32(static_cast<uint32_t>(height)).u16(1).u16(bits);
    // These six fields bring the header to exactly 40 bytes, so the masks that follow land at byte
    // 40.
    h.u32(compression).u32(0).u32(0).u32(0).u32(colours_used).u32(0);
    for (uint32_t mask : masks) h.u32(mask);
    // The subtraction is unsigned, so size must be at least 40 plus 4 per mask, or it wraps to a
    // huge count. A 124-byte header with four masks gets 124 - 56 = 68 zeros.
    h.zeros(size - h.b.size());
    return h;
}

// One pixel with its bytes in the order that RgbaBitmap stores them.
struct Rgba {
    uint8_t r, g, b, a;
};
// The image every form below encodes, 3 × 2, top row first.
const Rgba EXPECTED[6] = {{255, 0, 0, 255},     {0, 255, 0, 255}, {0, 0, 255, 255},
                          {255, 255, 255, 255}, {0, 0, 0, 255},   {128, 128, 128, 255}};

// Taking the array by reference fixes its length, so a picture of any size but six pixels does not
// compile.
RgbaBitmap expected_image(const Rgba (&pixels)[6]) {
    RgbaBitmap image{3, 2, {}};
    for (const Rgba& p : pixels) image.pixels.insert(image.pixels.end(), {p.r, p.g, p.b, p.a});
    return image;
}

// Rows of 3 pixels of `bytes_per_pixel` bytes each from a pixel writer, padded to 4 bytes, bottom row first
// unless top_down.
template <class Put>
Bytes rows(int bytes_per_pixel, bool top_down, Put put) {
    Bytes out;
    for (int row = 0; row < 2; ++row) {
        // Bottom-up, the first row written is y = 1 and the second y = 0.
        const int y = top_down ? row : 1 - row;
        for (int x = 0; x < 3; ++x) put(out, EXPECTED[y * 3 + x]);
        // Three pixels of 3 bytes are 9 bytes, 9 % 4 = 1, so 3 zeros follow. Three of 4 bytes are
        // 12, and the outer % 4 turns the resulting 4 into 0 instead of adding a needless word.
        out.zeros((4 - 3 * bytes_per_pixel % 4) % 4);
    }
    return out;
}

// The first part is taken by value, so a shared prefix such as rle8 can be used for several inputs
// without growing.
Bytes concat(Bytes a, const Bytes& b) {
    a.b.insert(a.b.end(), b.b.begin(), b.b.end());
    return a;
}

const auto BGR = [](Bytes& out, const Rgba& p) { out.u8(p.b).u8(p.g).u8(p.r); };
// The fourth byte is zero in all pixels, which the decoder has to read as "no alpha" and not as
// fully transparent.
const auto BGRX = [](Bytes& out, const Rgba& p) { out.u8(p.b).u8(p.g).u8(p.r).u8(0); };

// The six colours by index into a colour table of B, G, R, (0) entries.
Bytes colour_table(int entry_size, int entries) {
    Bytes table;
    for (int i = 0; i < entries; ++i) {
        // Entries after the sixth get a grey that the picture does not contain, so an index read
        // wrongly shows up as a wrong colour.
        const Rgba p = i < 6 ? EXPECTED[i] : Rgba{9, 9, 9, 255};
        table.u8(p.b).u8(p.g).u8(p.r);
        // Tables after the 12-byte core header have three bytes per entry, those after the larger
        // headers four.
        if (entry_size == 4) table.u8(0);
    }
    return table;
}
// Looks a pixel up by colour alone and ignores alpha. This works because the six colours differ
// from each other.
int index_of(const Rgba& p) {
    for (int i = 0; i < 6; ++i)
        if (EXPECTED[i].r == p.r && EXPECTED[i].g == p.g && EXPECTED[i].b == p.b) return i;
    // Not reached by pixels taken from EXPECTED, which are what rows hands to its writers.
    return 0;
}

// Keeps the top five bits of each channel: grey 128 gives 16 three times, packed as 0x4210.
uint32_t rgb555(const Rgba& p) { return uint32_t(p.r >> 3) << 10 | uint32_t(p.g >> 3) << 5 | p.b >> 3; }
// Green keeps six bits here: grey 128 gives 16, 32, 16, packed as 0x8410.
uint32_t rgb565(const Rgba& p) { return uint32_t(p.r >> 3) << 11 | uint32_t(p.g >> 2) << 5 | p.b >> 3; }
// The value expected after five bits are widened to eight with rounding: 128 is stored as 16, and
// (16 × 255 + 15) / 31 = 132. 0 and 255 come back unchanged.
uint8_t from5(uint8_t v) { return static_cast<uint8_t>(((v >> 3) * 255 + 15) / 31); }
// The same for six bits: 128 is stored as 32, and (32 × 255 + 31) / 63 = 130, so a grey comes back
// slightly uneven from 5-6-5.
uint8_t from6(uint8_t v) { return static_cast<uint8_t>(((v >> 2) * 255 + 31) / 63); }

}  // namespace

TEST(DecodeDib, EveryHeaderForm) {
    const RgbaBitmap expected = expected_image(EXPECTED);
    Rgba alpha_pixels[6];
    // Alpha runs 0, 40, 80 up to 200. The first pixel is fully transparent while others are not,
    // so its zero must be kept.
    for (int i = 0; i < 6; ++i) alpha_pixels[i] = {EXPECTED[i].r, EXPECTED[i].g, EXPECTED[i].b, uint8_t(40 * i)};
    Rgba five_bit[6], five_six_five[6];
    for (int i = 0; i < 6; ++i) {
        five_bit[i] = {from5(EXPECTED[i].r), from5(EXPECTED[i].g), from5(EXPECTED[i].b), 255};
        five_six_five[i] = {from5(EXPECTED[i].r), from6(EXPECTED[i].g), from5(EXPECTED[i].b), 255};
    }
    // rows passes pixels of EXPECTED, whose alpha is 255, so the wanted alpha is looked up by
    // colour.
    const auto bgra = [&](Bytes& out, const Rgba& p) { out.u8(p.b).u8(p.g).u8(p.r).u8(alpha_pixels[index_of(p)].a); };
    const auto index8 = [](Bytes& out, const Rgba& p) { out.u8(index_of(p)); };
    // 4 bits: two pixels per byte, high nibble first; three pixels are two bytes with the last nibble unused.
    Bytes four_bit_rows;
    // The bottom row holds the indexes 3, 4, 5 and becomes 0x34, 0x50; two zeros pad it to four
    // bytes.
    for (int y : {1, 0})
        four_bit_rows.u8(index_of(EXPECTED[y * 3]) << 4 | index_of(EXPECTED[y * 3 + 1]))
            .u8(index_of(EXPECTED[y * 3 + 2]) << 4)
            .zeros(2);

    struct Case {
        const char* name;
        std::vector<uint8_t> dib;
        RgbaBitmap expected;
    };
    // Where the pixels begin differs from case to case. The hint palette puts 8 bytes before them,
    // and masks follow a 40-byte header but lie inside a V5 one. With the masks repeated after the
    // V5 header, the rows start at 124 + 12 = 136.
    const Case cases[] = {
        {"core 24-bit", concat(Bytes().u32(12).u16(3).u16(2).u16(1).u16(24), rows(3, false, BGR)).b, expected},
        {"core 8-bit palette",
         concat(concat(Bytes().u32(12).u16(3).u16(2).u16(1).u16(8), colour_table(3, 256)), rows(1, false, index8)).b,
         expected},
        {"info 24-bit bottom-up", concat(info_header(40, 3, 2, 24, 0), rows(3, false, BGR)).b, expected},
        {"info 24-bit top-down", concat(info_header(40, 3, -2, 24, 0), rows(3, true, BGR)).b, expected},
        {"info 24-bit, hint palette before the pixels",
         concat(concat(info_header(40, 3, 2, 24, 0, 2), colour_table(4, 2)), rows(3, false, BGR)).b, expected},
        {"info 32-bit, zero fourth byte is opaque", concat(info_header(40, 3, 2, 32, 0), rows(4, false, BGRX)).b,
         expected},
        {"info 32-bit with alpha", concat(info_header(40, 3, 2, 32, 0), rows(4, false, bgra)).b,
         expected_image(alpha_pixels)},
        {"info 8-bit, full palette", concat(concat(info_header(40, 3, 2, 8, 0), colour_table(4, 256)),
                                            rows(1, false, index8)).b, expected},
        {"info 4-bit, 6 colours used",
         concat(concat(info_header(40, 3, 2, 4, 0, 6), colour_table(4, 6)), four_bit_rows).b, expected},
        {"info 16-bit 5-5-5",
         concat(info_header(40, 3, 2, 16, 0), rows(2, false, [](Bytes& o, const Rgba& p) { o.u16(rgb555(p)); })).b,
         expected_image(five_bit)},
        {"info 16-bit bitfields 5-6-5",
         concat(concat(info_header(40, 3, 2, 16, 3), Bytes().u32(0xf800).u32(0x07e0).u32(0x001f)),
                rows(2, false, [](Bytes& o, const Rgba& p) { o.u16(rgb565(p)); })).b,
         expected_image(five_six_five)},
        {"info 32-bit bitfields, red in the low byte",
         concat(concat(info_header(40, 3, 2, 32, 3), Bytes().u32(0xff).u32(0xff00).u32(0xff0000)),
                rows(4, false, [](Bytes& o, const Rgba& p) { o.u8(p.r).u8(p.g).u8(p.b).u8(0); })).b,
         expected},
        {"info 32-bit alpha bitfields",
         concat(concat(info_header(40, 3, 2, 32, 6), Bytes().u32(0xff0000).u32(0xff00).u32(0xff).u32(0xff000000)),
                rows(4, false, bgra)).b,
         expected_image(alpha_pixels)},
        {"V4 24-bit", concat(info_header(108, 3, 2, 24, 0), rows(3, false, BGR)).b, expected},
        {"V5 32-bit bitfields with alpha",
         concat(info_header(124, 3, 2, 32, 3, 0, {0xff0000, 0xff00, 0xff, 0xff000000}), rows(4, false, bgra)).b,
         expected_image(alpha_pixels)},
        {"V5 32-bit bitfields with the masks repeated after it",
         concat(concat(info_header(124, 3, -2, 32, 3, 0, {0xff0000, 0xff00, 0xff, 0xff000000}),
                       Bytes().u32(0xff0000).u32(0xff00).u32(0xff)),
                rows(4, true, bgra)).b,
         expected_image(alpha_pixels)},
        {"V5 32-bit, alpha all zero is opaque",
         concat(info_header(124, 3, 2, 32, 3, 0, {0xff0000, 0xff00, 0xff, 0xff000000}), rows(4, false, BGRX)).b,
         expected},
        {"last row without padding",
         [&] {
             std::vector<uint8_t> b = concat(info_header(40, 3, 2, 24, 0), rows(3, false, BGR)).b;
             // The last row is 9 bytes of pixels and 3 of padding, so cutting 3 bytes loses no
             // pixel.
             b.resize(b.size() - 3);
             return b;
         }(),
         expected},
    };
    for (const Case& c : cases) {
        const std::optional<RgbaBitmap> image = decode_dib(c.dib);
        // The lines below dereference the result, so an empty one has to end the test here.
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->width, c.expected.width) << c.name;
        EXPECT_EQ(image->height, c.expected.height) << c.name;
        EXPECT_EQ(image->pixels, c.expected.pixels) << c.name;
    }
}

// Run-length rows as palette BMPs of other programs hold them; the six colours by index, bottom row first.
TEST(DecodeDib, RunLengthRows) {
    const RgbaBitmap expected = expected_image(EXPECTED);
    // Compression 1 is RLE8 and 2 is RLE4. Both headers announce six colours, so their tables are
    // 24 bytes and the run data starts at byte 64.
    const Bytes rle8 = concat(info_header(40, 3, 2, 8, 1, 6), colour_table(4, 6));
    const Bytes rle4 = concat(info_header(40, 3, 2, 4, 2, 6), colour_table(4, 6));
    // Bottom row as three indexes as they stand (padded to an even count), end of row, top row as runs of one,
    // end of image.
    const Bytes absolute_then_runs = Bytes().raw({0, 3, 3, 4, 5, 0, 0, 0, 1, 0, 1, 1, 1, 2, 0, 1});
    const struct {
        const char* name;
        std::vector<uint8_t> dib;
        RgbaBitmap expected;
    } cases[] = {
        {"RLE8", concat(rle8, absolute_then_runs).b, expected},
        {"RLE8, a run beyond the right edge, a move right, no end-of-image mark",
         concat(rle8, Bytes().raw({9, 3, 0, 0, 1, 0, 1, 1, 1, 2, 0, 2, 5, 0, 0, 0})).b,
         [] {
             // The run of nine has room for only three pixels, and the rest is dropped instead of
             // spilling into the row above. The later move to the right paints nothing, and the
             // data may simply end because both rows have been reached.
             Rgba pixels[6] = {EXPECTED[0], EXPECTED[1], EXPECTED[2], EXPECTED[3], EXPECTED[3], EXPECTED[3]};
             return expected_image(pixels);
         }()},
        {"RLE8, a move up leaves pixels that no run reaches transparent",
         concat(rle8, Bytes().raw({1, 3, 0, 2, 0, 1, 1, 1, 1, 2, 0, 1})).b,
         [] {
             // One pixel is set at the bottom left, then the move goes up one row and stays at x =
             // 1. The top row therefore starts with its second pixel, and the three pixels passed
             // over keep alpha 0.
             Rgba pixels[6] = {{0, 0, 0, 0}, EXPECTED[1], EXPECTED[2], EXPECTED[3], {0, 0, 0, 0}, {0, 0, 0, 0}};
             return expected_image(pixels);
         }()},
        // Three nibbles as they stand are two bytes; a run of two alternates the nibbles of its byte.
        {"RLE4", concat(rle4, Bytes().raw({0, 3, 0x34, 0x50, 0, 0, 2, 0x01, 1, 0x20, 0, 1})).b, expected},
    };
    for (const auto& c : cases) {
        const std::optional<RgbaBitmap> image = decode_dib(c.dib);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->pixels, c.expected.pixels) << c.name;
    }

    // The first entry differs from the accepted case without an end mark: here the data stops
    // after one pixel of the top row. The second announces nine indexes and holds two.
    const std::pair<const char*, std::vector<uint8_t>> refused[] = {
        {"ends before the top row", concat(rle8, Bytes().raw({0, 3, 3, 4, 5, 0, 0, 0, 1, 0})).b},
        {"absolute run beyond the data", concat(rle8, Bytes().raw({0, 3, 3, 4, 5, 0, 0, 0, 0, 9, 1, 2})).b},
        {"top-down", concat(concat(info_header(40, 3, -2, 8, 1, 6), colour_table(4, 6)), absolute_then_runs).b},
        {"RLE8 at four bits", concat(concat(info_header(40, 3, 2, 4, 1, 6), colour_table(4, 6)), absolute_then_runs).b},
    };
    for (const auto& [name, dib] : refused) EXPECT_FALSE(decode_dib(dib)) << name;

    // In a file the rows begin where the file header says, here after a gap of two bytes.
    const std::vector<uint8_t> gap = concat(concat(rle8, Bytes().zeros(2)), absolute_then_runs).b;
    // The table ends at byte 64, so the rows are announced at byte 66. Without the offset the two
    // gap bytes would be read as run data.
    const std::optional<RgbaBitmap> from_file = decode_dib(gap, rle8.b.size() + 2);
    ASSERT_TRUE(from_file);
    EXPECT_EQ(from_file->pixels, expected.pixels);
    EXPECT_FALSE(decode_dib(gap, rle8.b.size() - 1)) << "rows inside the colour table";
}

TEST(DecodeDib, OneBitPalette) {
    // 10 × 1: black and white alternating in pairs, 0b00110011 0b00 → two bytes, padded to four.
    const std::vector<uint8_t> dib =
        concat(concat(info_header(40, 10, 1, 1, 0), Bytes().u32(0).u32(0xffffff)), Bytes().raw({0x33, 0x00, 0, 0})).b;
    // 0x33 is 00110011 with the leftmost pixel in the highest bit, so pixels 2, 3, 6 and 7 take
    // index 1, white. Pixels 8 and 9 come from the top two bits of the second byte.
    const std::optional<RgbaBitmap> image = decode_dib(dib);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 10u);
    for (uint32_t x = 0; x < 10; ++x) EXPECT_EQ(image->pixels[x * 4], (x % 4 >= 2 && x < 8) ? 255 : 0) << x;
}

TEST(DecodeDib, RefusesWhatCannotBeRead) {
    // 40 bytes of header and two rows of 12 make 64. Lengths 0 to 60 must fail, while 61 still
    // holds all the pixels.
    const std::vector<uint8_t> valid = concat(info_header(40, 3, 2, 24, 0), rows(3, false, BGR)).b;
    // Every cut that takes more than the last row's padding.
    for (size_t length = 0; length + 3 < valid.size(); ++length)
        EXPECT_FALSE(decode_dib(std::span(valid.data(), length))) << length;

    // Some of these aim at arithmetic: 0x40000000 colours of 4 bytes are 2^32 bytes, which is 0 in
    // 32 bits, and the height -2^31 has no positive counterpart in an int32_t.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"JPEG inside", concat(info_header(40, 3, 2, 0, 4), Bytes().zeros(64)).b},
        {"unknown header size",
         [] {
             std::vector<uint8_t> b = concat(info_header(40, 3, 2, 24, 0), rows(3, false, BGR)).b;
             // Changes the low byte of the header's size field from 40 to 20, a size that no
             // header form has.
             b[0] = 20;
             return b;
         }()},
        {"width 0", concat(info_header(40, 0, 2, 24, 0), rows(3, false, BGR)).b},
        {"height 0", concat(info_header(40, 3, 0, 24, 0), rows(3, false, BGR)).b},
        {"7 bits", concat(info_header(40, 3, 2, 7, 0), rows(3, false, BGR)).b},
        {"bitfields at 24 bits", concat(info_header(40, 3, 2, 24, 3), Bytes().zeros(12 + 24)).b},
        {"colour table beyond the buffer", concat(info_header(40, 3, 2, 24, 0, 0x40000000), rows(3, false, BGR)).b},
        {"header size beyond the buffer", Bytes().u32(0xffffffff).zeros(60).b},
        {"height -2^31", concat(info_header(40, 3, INT32_MIN, 24, 0), rows(3, false, BGR)).b},
    };
    for (const auto& [name, dib] : cases) EXPECT_FALSE(decode_dib(dib)) << name;
}

TEST(DecodeDib, OversizedHeaderIsRefusedBeforeAllocating) {
    // At one bit per pixel, 21 MB of rows announce 16384 pixels wide and one row beyond the budget: decoding them
    // would take 676 MB.
    const int32_t height = static_cast<int32_t>(MAX_DECODED_PIXELS / 16384 + 1);
    // A row of 16384 bits is 2048 bytes and needs no padding. All rows are really present, so a
    // check of the length alone would let this input pass; the pixel budget has to refuse it.
    const std::vector<uint8_t> dib =
        concat(concat(info_header(40, 16384, height, 1, 0), colour_table(4, 2)), Bytes().zeros(2048 * size_t(height)))
            .b;
    // Made after the input, whose own 21 MB would otherwise break the limit of 1 MB below.
    AllocationProbe probe;
    EXPECT_FALSE(decode_dib(dib));
    EXPECT_LT(probe.largest(), size_t{1} << 20);
}

TEST(EncodeDib, BottomUpBgraWithInfoHeader) {
    const RgbaBitmap image = sample_image(5, 3);
    const Result<std::vector<uint8_t>> dib = encode_dib(image);
    ASSERT_TRUE(dib.ok()) << dib.error;
    const std::vector<uint8_t>& b = *dib.value;
    ASSERT_EQ(b.size(), 40u + 5 * 3 * 4);
    const auto u32 = [&](size_t at) {
        // The highest byte is widened to unsigned before the shift, as a value of 128 or more
        // shifted by 24 would not fit an int.
        return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
    };
    EXPECT_EQ(u32(0), 40u);
    EXPECT_EQ(u32(4), 5u);
    EXPECT_EQ(u32(8), 3u);               // positive: bottom-up
    EXPECT_EQ(u32(12), 32u << 16 | 1u);  // planes 1, 32 bits
    EXPECT_EQ(u32(16), 0u);              // BI_RGB
    // The first stored pixel is the bottom-left one, as B, G, R, A.
    const uint8_t* bottom_left = &image.pixels[2 * 5 * 4];
    // The header ends at byte 40, so this is the first stored pixel. In the source the bottom row
    // starts at 2 × 5 × 4, which happens to be 40 as well.
    EXPECT_EQ(b[40], bottom_left[2]);
    EXPECT_EQ(b[41], bottom_left[1]);
    EXPECT_EQ(b[42], bottom_left[0]);
    EXPECT_EQ(b[43], bottom_left[3]);
    const std::optional<RgbaBitmap> back = decode_dib(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, image.pixels);
}

// Both no size at all and a width of 0 beside a height of 4 must give an error, not a header
// without pixels.
TEST(EncodeDib, EmptyImageFails) {
    EXPECT_FALSE(encode_dib(RgbaBitmap{}).ok());
    EXPECT_FALSE(encode_dib(RgbaBitmap{0, 4, {}}).ok());
}
