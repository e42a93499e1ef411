#include "images/png.h"

#include <gtest/gtest.h>
#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "allocation_probe.h"
#include "image_test_util.h"
#include "inflate_stream.h"
#include "base/ui_lang.h"
#include "support/temp_folder.h"

namespace {

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

uint32_t big_endian(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

std::vector<Chunk> png_chunks(const std::vector<uint8_t>& png) {
    std::vector<Chunk> chunks;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = big_endian(&png[at]);
        if (at + 12 + length > png.size()) break;
        chunks.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8),
                          std::vector<uint8_t>(png.begin() + at + 8, png.begin() + at + 8 + length)});
        at += 12 + length;
    }
    return chunks;
}

// The zlib stream of all IDAT chunks, inflated: the filtered rows.
std::vector<uint8_t> inflated_image_data(const std::vector<uint8_t>& png) {
    std::vector<uint8_t> stream;
    for (const Chunk& chunk : png_chunks(png))
        if (chunk.type == "IDAT") stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
    Inflated data = inflate_stream(stream, 15);
    EXPECT_TRUE(data.complete) << "the IDAT chunks are one complete zlib stream, check value included: " << data.error;
    return std::move(data.bytes);
}

size_t count_chunks(const std::vector<uint8_t>& png, const std::string& type) {
    size_t count = 0;
    for (const Chunk& chunk : png_chunks(png)) count += chunk.type == type;
    return count;
}

bool is_opaque(const RgbaBitmap& image) {
    for (size_t i = 3; i < image.pixels.size(); i += 4)
        if (image.pixels[i] != 255) return false;
    return true;
}

// spng's own encoder with its filter heuristic over all five filters, given RGB for an opaque image: the reference
// whose filtered rows encode_png's faster filter choice must match byte for byte.
std::vector<uint8_t> spng_reference(const RgbaBitmap& image) {
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    const bool rgb = is_opaque(image);
    std::vector<uint8_t> pixels;
    for (size_t i = 0; i < image.pixels.size(); ++i)
        if (!rgb || i % 4 != 3) pixels.push_back(image.pixels[i]);
    spng_ihdr header{image.width, image.height, 8,
                     static_cast<uint8_t>(rgb ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA), 0, 0, 0};
    spng_set_ihdr(ctx.get(), &header);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, Z_DEFAULT_STRATEGY);
    spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_ALL);
    EXPECT_EQ(
        spng_encode_image(ctx.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
    size_t size = 0;
    int error = 0;
    std::unique_ptr<void, void (*)(void*)> png(spng_get_png_buffer(ctx.get(), &size, &error), free);
    const auto* bytes = static_cast<const uint8_t*>(png.get());
    return std::vector<uint8_t>(bytes, bytes + size);
}

// Noise above (coded without matches) and flat colour below (coded with them), so that the two kinds of strips meet.
RgbaBitmap noise_over_flat(uint32_t width, uint32_t height) {
    RgbaBitmap image = opaque_copy(sample_image(width, height));
    uint32_t noise = 99;
    for (size_t i = 0; i < image.pixels.size() / 2; ++i) {
        noise = noise * 1103515245u + 12345u;
        if (i % 4 != 3) image.pixels[i] = static_cast<uint8_t>(noise >> 24);
    }
    std::fill(image.pixels.begin() + static_cast<std::ptrdiff_t>(image.pixels.size() / 2), image.pixels.end(), 255);
    return image;
}

// The image opaque but for one pixel, at x, y.
RgbaBitmap opaque_but_one(RgbaBitmap image, uint32_t x, uint32_t y) {
    image = opaque_copy(std::move(image));
    image.pixels[(size_t{y} * image.width + x) * 4 + 3] = 254;
    return image;
}

}  // namespace

// A screen capture is opaque and drops its alpha channel; one pixel that is not opaque anywhere, in the last strip
// too, keeps it.
TEST(EncodePng, OnlyHeaderDataAndEndAsRgbWhenOpaqueElseRgba) {
    struct Case {
        const char* name;
        RgbaBitmap image;
        uint8_t colour_type;
    };
    const Case cases[] = {
        {"transparent corner", sample_image(300, 700), 6},
        {"opaque", opaque_copy(sample_image(300, 700)), 2},
        {"one pixel in the first row", opaque_but_one(sample_image(300, 700), 0, 0), 6},
        {"one pixel in the last row of many strips", opaque_but_one(sample_image(1001, 1200), 1000, 1199), 6},
    };
    for (const Case& c : cases) {
        const Result<std::vector<uint8_t>> png = encode_png(c.image);
        ASSERT_TRUE(png.ok()) << c.name << ": " << png.error;
        const std::vector<Chunk> chunks = png_chunks(*png.value);
        ASSERT_GE(chunks.size(), 3u) << c.name;
        EXPECT_EQ(chunks.front().type, "IHDR") << c.name;
        EXPECT_EQ(chunks.back().type, "IEND") << c.name;
        for (size_t i = 1; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i].type, "IDAT") << c.name << " " << i;
        const std::vector<uint8_t>& ihdr = chunks.front().data;
        ASSERT_EQ(ihdr.size(), 13u) << c.name;
        EXPECT_EQ(big_endian(&ihdr[0]), c.image.width) << c.name;
        EXPECT_EQ(big_endian(&ihdr[4]), c.image.height) << c.name;
        EXPECT_EQ(ihdr[8], 8) << c.name;  // bit depth
        EXPECT_EQ(ihdr[9], c.colour_type) << c.name;
        EXPECT_EQ(ihdr[12], 0) << c.name;  // no interlace
        const std::optional<RgbaBitmap> back = read_png(*png.value);
        ASSERT_TRUE(back) << c.name;
        EXPECT_TRUE(back->pixels == c.image.pixels) << c.name;
    }
}

TEST(EncodePng, RoundTripsExactly) {
    for (const RgbaBitmap& image :
         {sample_image(1, 1), sample_image(1, 9), sample_image(257, 3), sample_image(64, 64)}) {
        const Result<std::vector<uint8_t>> png = encode_png(image);
        ASSERT_TRUE(png.ok()) << png.error;
        const std::optional<RgbaBitmap> back = read_png(*png.value);
        ASSERT_TRUE(back) << image.width << " x " << image.height;
        EXPECT_EQ(back->width, image.width);
        EXPECT_EQ(back->height, image.height);
        EXPECT_EQ(back->pixels, image.pixels);
    }
}

// The filter choice is ours (spng's is too slow); it must be spng's rule exactly, ties and first pixels included,
// and the rows at the seams between strips must be filtered against the row above like any other.
TEST(EncodePng, RowFiltersMatchSpngHeuristic) {
    for (const RgbaBitmap& image :
         {sample_image(1, 5), sample_image(2, 7), sample_image(300, 200), filled_image(40, 3, 7, 7, 7, 7),
          sample_image(1001, 600), opaque_copy(sample_image(1, 5)), opaque_copy(sample_image(2, 7)),
          opaque_copy(sample_image(300, 200)), opaque_copy(sample_image(1001, 600))}) {
        const Result<std::vector<uint8_t>> png = encode_png(image);
        ASSERT_TRUE(png.ok()) << png.error;
        EXPECT_EQ(inflated_image_data(*png.value), inflated_image_data(spng_reference(image)))
            << image.width << " x " << image.height;
    }
}

// Large images are deflated in strips of rows on several threads and joined into one stream; each seam must decode
// to exactly the rows that were written, whatever the strip height and wherever the last strip ends.
TEST(EncodePng, StripsJoinIntoTheExactImage) {
    struct Case {
        const char* name;
        RgbaBitmap image;
        size_t min_idat_chunks;  // more than one strip plus the check value: the case crosses a seam
    };
    const Case cases[] = {
        {"1 x 1", sample_image(1, 1), 1},
        {"one wide row", sample_image(300001, 1), 1},
        {"two rows, a strip each", sample_image(300001, 2), 3},
        {"odd width, last strip short", sample_image(1001, 600), 3},
        {"odd width, noise only", opaque_copy(sample_image(777, 2000)), 3},
        {"three pixels wide, very tall", sample_image(3, 200001), 3},
        {"flat colour over many strips", filled_image(1920, 1500, 30, 30, 30, 255), 3},
        {"opaque but for the last pixel", opaque_but_one(sample_image(1001, 1200), 1000, 1199), 3},
        {"noise over flat colour", noise_over_flat(1500, 1400), 3},
        {"opaque, three pixels wide, very tall", opaque_copy(sample_image(3, 200001)), 3},
    };
    for (const Case& c : cases) {
        const Result<std::vector<uint8_t>> png = encode_png(c.image);
        ASSERT_TRUE(png.ok()) << c.name << ": " << png.error;
        EXPECT_GE(count_chunks(*png.value, "IDAT"), c.min_idat_chunks) << c.name;
        const std::optional<RgbaBitmap> back = read_png(*png.value);
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(back->width, c.image.width) << c.name;
        EXPECT_EQ(back->height, c.image.height) << c.name;
        EXPECT_TRUE(back->pixels == c.image.pixels) << c.name;
        const size_t channels = is_opaque(c.image) ? 3 : 4;
        EXPECT_EQ(inflated_image_data(*png.value).size(), (size_t{c.image.width} * channels + 1) * c.image.height)
            << c.name;
    }
}

TEST(EncodePng, EmptyImageFailsWithEncoderText) {
    const Result<std::vector<uint8_t>> png = encode_png(RgbaBitmap{0, 5, {}});
    EXPECT_FALSE(png.ok());
    EXPECT_FALSE(png.error.empty());
}

TEST(ReadPng, RefusesOversizedHeaderBeforeAllocating) {
    // A valid PNG head announcing 100000 × 100000 pixels, then nothing: allocating for it would need 40 GB.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G',  '\r', '\n', 0x1a, '\n', 0,    0, 0, 13, 'I', 'H', 'D',
                                'R',  0,   1,   0x86, 0xa0, 0,    1,    0x86, 0xa0, 8, 6, 0,  0,   0};
    const uint32_t crc = static_cast<uint32_t>(crc32(0, &png[12], 17));
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(crc >> shift));
    AllocationProbe probe;
    EXPECT_FALSE(read_png(png));
    EXPECT_LT(probe.largest(), size_t{1} << 20);
}

TEST(WritePng, ReplacesAnExistingFileCompletely) {
    TempFolder folder;
    const std::filesystem::path path = folder / "entry.png";
    write_bytes(path, std::vector<uint8_t>(100000, 0xab));
    const RgbaBitmap image = sample_image(20, 10);
    const Result<> written = write_png(path, image);
    ASSERT_TRUE(written.ok()) << written.error;
    EXPECT_EQ(read_bytes(path), *encode_png(image).value);
    EXPECT_EQ(folder_entries(folder.path), std::vector<std::filesystem::path>{"entry.png"});
}

TEST(WritePng, FailuresLeaveNothingBehind) {
    TempFolder folder;
    const std::filesystem::path old_file = folder / "old.png";
    write_bytes(old_file, {1, 2, 3});

    // A missing folder: the system's text, no prefix.
    const Result<> missing = write_png(folder / "no such folder" / "x.png", sample_image(4, 4));
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(missing.error.empty());
    EXPECT_EQ(missing.error.find("could not be saved"), std::string::npos);

    // An image the encoder refuses: the old file stays as it was.
    const Result<> empty = write_png(old_file, RgbaBitmap{0, 3, {}});
    EXPECT_FALSE(empty.ok());
    EXPECT_EQ(read_bytes(old_file), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(folder_entries(folder.path), std::vector<std::filesystem::path>{"old.png"});
}
