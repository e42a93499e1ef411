#include "images/decoders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "allocation_probe.h"
#include "image_test_util.h"
#include "images/dib.h"
#include "images/image_files.h"
#include "stb_reference.h"

namespace {

namespace fs = std::filesystem;

int largest_difference(const RgbaBitmap& a, const RgbaBitmap& b) {
    int largest = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) largest = std::max(largest, std::abs(a.pixels[i] - b.pixels[i]));
    return largest;
}

std::vector<uint8_t> sample_bytes(const char* name) {
#ifdef LW_IMAGE_SAMPLES
    return read_bytes(fs::path(LW_IMAGE_SAMPLES) / name);
#else
    (void)name;
    return {};
#endif
}

bool have_samples() {
#ifdef LW_IMAGE_SAMPLES
    return true;
#else
    return false;
#endif
}

// A grayscale 8 × 8 baseline JPEG of one block, coefficients as the entropy-coded bytes say, with a DC table of one
// one-bit code (difference 0) and an AC table of a one-bit code for "1 bit follows" and a 16-bit code for
// "15 bits follow"; quantisation 1. ac_table is the AC table the scan names.
std::vector<uint8_t> crafted_jpeg(const std::vector<uint8_t>& entropy_coded, uint8_t ac_table = 0, uint16_t side = 8) {
    std::vector<uint8_t> b = {0xff, 0xd8, 0xff, 0xdb, 0x00, 0x43, 0x00};
    b.insert(b.end(), 64, 1);
    const auto high = static_cast<uint8_t>(side >> 8), low = static_cast<uint8_t>(side);
    const uint8_t frame[] = {0xff, 0xc0, 0x00, 0x0b, 0x08, high, low, high, low, 0x01, 0x01, 0x11, 0x00};
    b.insert(b.end(), std::begin(frame), std::end(frame));
    const uint8_t dc[] = {0xff, 0xc4, 0x00, 0x14, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00};
    b.insert(b.end(), std::begin(dc), std::end(dc));
    const uint8_t ac[] = {0xff, 0xc4, 0x00, 0x15, 0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x01, 0x0f};
    b.insert(b.end(), std::begin(ac), std::end(ac));
    const uint8_t scan[] = {0xff, 0xda, 0x00, 0x08, 0x01, 0x01, ac_table, 0x00, 0x3f, 0x00};
    b.insert(b.end(), std::begin(scan), std::end(scan));
    b.insert(b.end(), entropy_coded.begin(), entropy_coded.end());
    b.push_back(0xff), b.push_back(0xd9);
    return b;
}

// Bits as text to bytes, padded with ones as JPEG pads.
std::vector<uint8_t> bits_to_bytes(std::string bits) {
    while (bits.size() % 8) bits += '1';
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < bits.size(); i += 8)
        bytes.push_back(static_cast<uint8_t>(std::stoi(bits.substr(i, 8), nullptr, 2)));
    return bytes;
}

}  // namespace

// The maintained decoders against the one they replaced, on files written by our own encoders and by ImageMagick:
// GIF exactly, JPEG within the rounding of two integer transforms (one step, two where chroma is upsampled or
// multiplied by black).
TEST(DecodeImage, ValidFilesKeepTheirPixels) {
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        const char* extension;
        int tolerance;
    };
    std::vector<Case> cases = {
        {"our jpg", *encode_image(sample_image(37, 23), "jpg").value, "jpg", 2},
        {"our odd jpg", *encode_image(sample_image(1, 61), "jpg").value, "jpg", 1},
        {"our gif", *encode_image(sample_image(37, 23), "gif").value, "gif", 0},
    };
    const std::pair<const char*, int> jpegs[] = {
        {"420.jpg", 2}, {"progressive.jpg", 2}, {"gray.jpg", 1}, {"cmyk.jpg", 2}};
    for (const auto& [name, tolerance] : jpegs)
        if (have_samples()) cases.push_back({name, sample_bytes(name), "jpg", tolerance});
    for (const char* name : {"palette.gif", "interlaced.gif", "transparent.gif", "offset.gif", "animated.gif"})
        if (have_samples()) cases.push_back({name, sample_bytes(name), "gif", 0});
    for (const Case& c : cases) {
        ASSERT_FALSE(c.bytes.empty()) << c.name;
        const Result<RgbaBitmap> ours = decode_image(c.bytes, c.extension);
        const std::optional<RgbaBitmap> earlier = decode_with_earlier_decoder(c.bytes);
        ASSERT_TRUE(ours.ok()) << c.name << ": " << ours.error;
        ASSERT_TRUE(earlier) << c.name;
        ASSERT_EQ(ours.value->width, earlier->width) << c.name;
        ASSERT_EQ(ours.value->height, earlier->height) << c.name;
        EXPECT_LE(largest_difference(*ours.value, *earlier), c.tolerance) << c.name;
    }
}

// Horizontally halved chroma at an odd width: stb made up the last column's colour (up to 18 steps off); the new
// decoder gives what ImageMagick's gives.
TEST(DecodeImage, JpegWithHalvedChromaMatchesImageMagick) {
    if (!have_samples()) GTEST_SKIP() << "ImageMagick's samples are made only in the native build";
    const Result<RgbaBitmap> ours = decode_image(sample_bytes("422.jpg"), "jpg");
    const std::vector<uint8_t> reference = sample_bytes("422.rgb");
    ASSERT_TRUE(ours.ok()) << ours.error;
    ASSERT_EQ(reference.size(), size_t{ours.value->width} * ours.value->height * 3);
    for (size_t i = 0; i < reference.size() / 3; ++i)
        for (size_t channel = 0; channel < 3; ++channel)
            ASSERT_EQ(ours.value->pixels[i * 4 + channel], reference[i * 3 + channel]) << "pixel " << i;
}

// A run-length BMP, which stb cannot read ("not a readable BMP image"), decodes to what ImageMagick reads from it.
TEST(DecodeImage, RunLengthBmpMatchesImageMagick) {
    if (!have_samples()) GTEST_SKIP() << "ImageMagick's samples are made only in the native build";
    const Result<RgbaBitmap> ours = decode_image(sample_bytes("rle8.bmp"), "bmp");
    const std::vector<uint8_t> reference = sample_bytes("rle8.rgb");
    ASSERT_TRUE(ours.ok()) << ours.error;
    ASSERT_EQ(reference.size(), size_t{ours.value->width} * ours.value->height * 3);
    for (size_t i = 0; i < reference.size() / 3; ++i) {
        ASSERT_EQ(ours.value->pixels[i * 4 + 3], 255) << "pixel " << i;
        for (size_t channel = 0; channel < 3; ++channel)
            ASSERT_EQ(ours.value->pixels[i * 4 + channel], reference[i * 3 + channel]) << "pixel " << i;
    }
}

// Formats whose decoders stayed: files of other programs decode to the pixels of the image they were made from.
TEST(DecodeImage, LosslessFilesOfOtherProgramsMatchTheirSource) {
    if (!have_samples()) GTEST_SKIP() << "ImageMagick's samples are made only in the native build";
    const RgbaBitmap rgb = *decode_image(sample_bytes("rgb.png"), "png").value;
    const RgbaBitmap rgba = *decode_image(sample_bytes("rgba.png"), "png").value;
    const struct {
        const char* name;
        const RgbaBitmap& source;
    } cases[] = {
        {"bgr24.bmp", rgb}, {"bgra32.bmp", rgba}, {"lossless.webp", rgb}, {"bgr24.dib", rgb}, {"bgra32.dib", rgba}};
    for (const auto& c : cases) {
        const std::string name = c.name;
        const std::vector<uint8_t> bytes = sample_bytes(c.name);
        std::optional<RgbaBitmap> decoded;
        if (name.ends_with(".dib")) decoded = decode_dib(bytes);
        else if (Result<RgbaBitmap> r = decode_image(bytes, image_extension(name)); r.ok())
            decoded = std::move(*r.value);
        ASSERT_TRUE(decoded) << name;
        EXPECT_EQ(decoded->width, c.source.width) << name;
        EXPECT_EQ(decoded->pixels, c.source.pixels) << name;
    }
    for (const char* name : {"palette.bmp", "lossy.webp"})
        EXPECT_TRUE(decode_image(sample_bytes(name), image_extension(name)).ok()) << name;
}

// Two kinds of file on which stb_image 2.27 had undefined behaviour. Complete, the bits are a valid block: DC
// difference 0, four coefficients of one bit, one of fifteen bits, fifty-eight more of one bit.
TEST(DecodeImage, JpegInputsTheEarlierDecoderMisreadAreRefused) {
    const std::string one_bit = "01", fifteen_bits =
                                          "1000000000000000"
                                          "000000000000000";
    std::string block = "0";
    for (int i = 0; i < 4; ++i) block += one_bit;
    block += fifteen_bits;
    for (int i = 0; i < 58; ++i) block += one_bit;
    const std::vector<uint8_t> complete = bits_to_bytes(block);
    ASSERT_TRUE(decode_image(crafted_jpeg(complete), "jpg").ok());

    // The data ends while the fifteen bits are read: stb went on with a negative bit count and shifted by 32 bits
    // and more (stbi__grow_buffer_unsafe).
    const std::vector<uint8_t> broken_off = {0x2a, 0xc0, 0x00, 0x00};
    EXPECT_EQ(decode_image(crafted_jpeg(broken_off), "jpg").error, "The file is not a readable JPEG image.");
    // The scan names a Huffman table no segment defined: stb searched the uninitialised table's code limits and
    // ran past their 18 entries (stbi__jpeg_huff_decode).
    EXPECT_EQ(decode_image(crafted_jpeg(complete, 0x03), "jpg").error, "The file is not a readable JPEG image.");
}

// Files far shorter than the image they announce: refused before the pixels are allocated, so a few bytes cannot
// make the program fill hundreds of megabytes with grey or black.
TEST(DecodeImage, FilesShorterThanTheirImageAreRefusedBeforeAllocating) {
    std::vector<uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
    const uint8_t info[] = {0xa0, 0x0f, 0, 0, 0xa0, 0x0f, 0, 0, 1, 0, 24, 0};  // 4000 × 4000, 24 bits
    bmp.insert(bmp.end(), std::begin(info), std::end(info));
    bmp.resize(54 + 4000 * 3 * 10);  // ten rows
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"jpg", crafted_jpeg({0x2a, 0xc0, 0x00, 0x00}, 0, 4000)},
        {"bmp", bmp},
    };
    for (const auto& [extension, bytes] : cases) {
        AllocationProbe probe;
        const Result<RgbaBitmap> image = decode_image(bytes, extension);
        EXPECT_LT(probe.largest(), size_t{1} << 20) << extension;
        EXPECT_EQ(image.error, std::string("The file is not a readable ") +
                                   (extension == std::string("jpg") ? "JPEG" : "BMP") + " image.");
    }
}
