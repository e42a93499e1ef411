/*
 * Saves, loads, encodes and decodes images in the supported formats and checks the bytes written,
 * the pixels read back and the exact error texts. Files go into a temporary folder made by each
 * test that needs one, so names can repeat between tests. Headers that announce huge images are
 * decoded under an allocation probe, which shows that the refusal comes before the memory is
 * requested. The last tests cover unique_path, which claims a free name by creating an empty file
 * that a later save replaces.
 */
#include "images/image_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "allocation_probe.h"
#include "image_test_util.h"
#include "images/png.h"
#include "base/system.h"
#include "base/ui_lang.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Tells the format by the leading bytes alone, so the tests see what was really written and not
// what the name promises.
std::string format_of(const std::vector<uint8_t>& b) {
    const auto starts = [&](std::string_view magic, size_t at = 0) {
        // The length is compared first, so a short or empty file gives false instead of a read
        // beyond its end. Both sides are compared as unsigned bytes, because 0x89 in a char may be
        // negative.
        return b.size() >= at + magic.size() &&
               std::equal(magic.begin(), magic.end(), b.begin() + static_cast<ptrdiff_t>(at),
                          [](char m, uint8_t byte) { return static_cast<uint8_t>(m) == byte; });
    };
    if (starts("\x89PNG\r\n\x1a\n")) return "png";
    if (starts("\xff\xd8\xff")) return "jpeg";
    if (starts("BM")) return "bmp";
    // RIFF is a general container. Four bytes of length follow it, and only the name at byte 8
    // says that it holds WebP.
    if (starts("RIFF") && starts("WEBP", 8)) return "webp";
    if (starts("GIF89a")) return "gif";
    // An empty file has an answer of its own, so a file that was only created can be told from one
    // with wrong content.
    return b.empty() ? "nothing" : "unknown";
}

std::string save_failure(const fs::path& path, std::string_view cause) {
    // With an empty cause this is the part that stands before any cause, which the test of a
    // missing folder uses as a prefix.
    return "The image could not be saved:\n" + utf8_from_path(path).value() + "\n\n" + std::string(cause);
}

int largest_difference(const RgbaBitmap& a, const RgbaBitmap& b) {
    int largest = 0;
    // Runs over the bytes of the first image, so the second must have at least as many. The bytes
    // are promoted to int before the subtraction, so a negative difference is possible and abs is
    // needed.
    for (size_t i = 0; i < a.pixels.size(); ++i) largest = std::max(largest, std::abs(a.pixels[i] - b.pixels[i]));
    return largest;
}

// 16 opaque colours and fully transparent black: what a GIF holds without loss.
RgbaBitmap palette_image(uint32_t width, uint32_t height) {
    RgbaBitmap image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    for (size_t i = 0; i < size_t{width} * height; ++i) {
        uint8_t* p = &image.pixels[i * 4];
        // 7 and 17 have no common factor, so any 17 pixels in a row take all values from 0 to 16:
        // the first are 0, 7, 14, 4. Pixel 12 is the first with 84 % 17 = 16.
        const auto colour = static_cast<uint8_t>(i * 7 % 17);
        // The vector starts as zeros, so skipping the pixel leaves red, green, blue and alpha at
        // 0.
        if (colour == 16) continue;  // transparent black
        p[0] = static_cast<uint8_t>(colour * 15), p[1] = static_cast<uint8_t>(255 - colour * 9);
        p[2] = static_cast<uint8_t>(colour * colour), p[3] = 255;
    }
    return image;
}

}  // namespace

TEST(ImageExtension, LastDotOfTheLastComponentInLowerCase) {
    // A dot at the very start belongs to the name, and a dot in a folder name does not count.
    // "Bericht 2.0" does have an extension, "0", which is why saving it complains about a format
    // and not about a missing extension.
    const std::pair<const char*, const char*> cases[] = {
        {"Bild.JPG", "jpg"}, {"Bild.Png", "png"},  {"a.b.png", "png"}, {".png", ""},
        {"Bericht", ""},     {"Bericht 2.0", "0"}, {"x.", ""},         {"dir.d/name", ""},
    };
    for (const auto& [name, extension] : cases) EXPECT_EQ(image_extension(name), extension) << name;
}

TEST(SaveImageFile, FormatFollowsTheExtension) {
    TempFolder folder;
    const RgbaBitmap image = sample_image(33, 17);
    const std::pair<const char*, const char*> written[] = {
        {"Bild.JPG", "jpeg"}, {"Bild.Png", "png"}, {"a.b.png", "png"}, {"x.jpeg", "jpeg"},
        {"x.BMP", "bmp"},     {"x.webp", "webp"},  {"x.gif", "gif"},
    };
    for (const auto& [name, format] : written) {
        const Result<> saved = save_image_file(image, folder / name);
        EXPECT_TRUE(saved.ok()) << name << ": " << saved.error;
        // The content is checked as well as the success, since a PNG saved under the name x.gif
        // would also count as saved.
        EXPECT_EQ(format_of(read_bytes(folder / name)), format) << name;
    }
    // Without a writable extension nothing is created; the cause follows the header and the path.
    const std::pair<const char*, const char*> refused[] = {
        {".png", "The file name has no extension."},
        {"Bericht", "The file name has no extension."},
        {"Bericht 2.0", "The format \"0\" is not supported."},
        {"x.tiff", "The format \"tiff\" is not supported."},
    };
    for (const auto& [name, cause] : refused) {
        const Result<> saved = save_image_file(image, folder / name);
        EXPECT_FALSE(saved.ok()) << name;
        EXPECT_EQ(saved.error, save_failure(folder / name, cause));
        EXPECT_FALSE(fs::exists(folder / name)) << name;
    }
}

TEST(SaveImageFile, ErrorTextInGerman) {
    TempFolder folder;
    // UI_LANG is a global that other tests read too. It is set back right after the one call that
    // needs it and before the check.
    UI_LANG = 0;
    const Result<> saved = save_image_file(sample_image(2, 2), folder / "x.tiff");
    UI_LANG = 1;
    EXPECT_EQ(saved.error, "Das Bild konnte nicht gespeichert werden:\n" + utf8_from_path(folder / "x.tiff").value() +
                               "\n\nDas Format „tiff“ wird nicht unterstützt.");
}

TEST(SaveImageFile, RoundTripPerFormat) {
    TempFolder folder;
    const RgbaBitmap image = sample_image(37, 23);  // odd sizes: BMP row padding, partial JPEG blocks
    const RgbaBitmap opaque = opaque_copy(image);
    // Holds a reference to the expected image, not a copy, so both images have to outlive the
    // table of cases.
    struct Case {
        const char* name;
        const RgbaBitmap& expected;
        int tolerance;
    };
    const Case cases[] = {
        {"x.png", image, 0},
        {"x.webp", image, 0},   // lossless and exact: transparent pixels keep their RGB too
        {"x.bmp", opaque, 0},   // alpha dropped, RGB unchanged
        {"x.jpg", opaque, 40},  // lossy, alpha dropped, RGB not blended
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(save_image_file(image, folder / c.name).ok()) << c.name;
        const Result<RgbaBitmap> back = load_image_file(folder / c.name);
        ASSERT_TRUE(back.ok()) << c.name << ": " << back.error;
        // The sizes must agree before the pixels are compared, because largest_difference indexes
        // both images by the size of one.
        ASSERT_EQ(back.value->width, image.width) << c.name;
        ASSERT_EQ(back.value->height, image.height) << c.name;
        EXPECT_LE(largest_difference(*back.value, c.expected), c.tolerance) << c.name;
    }
    // The transparent corner of the JPEG keeps its colour (200, 30, 60), not a background blended in.
    const RgbaBitmap jpeg = *load_image_file(folder / "x.jpg").value;
    // The pixel at column 2, row 2 of an image 37 wide: (2 × 37 + 2) × 4 = byte 304.
    const uint8_t* corner = &jpeg.pixels[(2 * 37 + 2) * 4];
    EXPECT_NEAR(corner[0], 200, 6);
    EXPECT_NEAR(corner[1], 30, 6);
    EXPECT_NEAR(corner[2], 60, 6);
}

TEST(SaveImageFile, JpegIsBaselineWithFullResolutionChroma) {
    const Result<std::vector<uint8_t>> jpeg = encode_image(sample_image(16, 16), "jpg");
    ASSERT_TRUE(jpeg.ok());
    const std::vector<uint8_t>& b = *jpeg.value;
    ASSERT_GT(b.size(), 11u);
    // The start marker, the segment marker and the segment length take two bytes each, so the name
    // begins at byte 6. The five bytes compared are the four letters and the zero that ends them.
    EXPECT_TRUE(std::equal(b.begin() + 6, b.begin() + 11, "JFIF"));
    // 0xffc0 starts a baseline frame header and 0xffdb a table of quantisers. A progressive file
    // would have 0xffc2 in place of the first.
    const uint8_t sof_marker[] = {0xff, 0xc0}, dqt_marker[] = {0xff, 0xdb};
    const auto sof = std::search(b.begin(), b.end(), std::begin(sof_marker), std::end(sof_marker));
    ASSERT_NE(sof, b.end()) << "no baseline frame header";
    ASSERT_LT(sof + 19, b.end());
    // Marker 2, length 2, precision 1, height 2 and width 2 bytes put the component count at byte
    // 9.
    EXPECT_EQ(sof[9], 3);  // components
    // A component takes three bytes from byte 10 on: number, sampling, table. The sampling is
    // therefore at 11, 14 and 17, and 0x11 means 1 × 1 for each, so colour is not stored at a
    // lower resolution than brightness.
    for (int component = 0; component < 3; ++component) EXPECT_EQ(sof[11 + 3 * component], 0x11) << component;
    // The first luminance quantiser: 16 × (200 - 2 × 92) / 100, rounded.
    const auto dqt = std::search(b.begin(), b.end(), std::begin(dqt_marker), std::end(dqt_marker));
    ASSERT_NE(dqt, b.end());
    // After the marker, the length and one byte for the table number comes the first quantiser: 16
    // × 16 / 100 = 2.56, rounded to 3.
    EXPECT_EQ(dqt[5], 3);
}

TEST(SaveImageFile, GifRoundTripsExactlyUpTo256Colours) {
    TempFolder folder;
    // 256 colours of noise make long LZW runs of new codes: the table fills, clears and widens many times.
    RgbaBitmap noise{300, 300, std::vector<uint8_t>(300 * 300 * 4)};
    uint32_t state = 1;
    for (size_t i = 0; i < 300 * 300; ++i) {
        // The unsigned arithmetic wraps at 2^32 on purpose. With a fixed start the noise is the
        // same on each run.
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        const auto index = static_cast<uint8_t>(state >> 24);
        // All channels follow from the index, so there can be at most 256 different colours and no
        // quantising is needed.
        noise.pixels[i * 4] = index, noise.pixels[i * 4 + 1] = static_cast<uint8_t>(index ^ 0x5a);
        noise.pixels[i * 4 + 2] = static_cast<uint8_t>(index * 3), noise.pixels[i * 4 + 3] = 255;
    }
    // Besides the noise these cover the smallest image, colours mixed with transparency, an image
    // with no opaque pixel at all and one with a single colour.
    for (const RgbaBitmap& image : {palette_image(1, 1), palette_image(45, 31), filled_image(5, 5, 0, 0, 0, 0),
                                    filled_image(3, 2, 255, 255, 255, 255), noise}) {
        // Each pass saves over the file of the pass before, so replacing an existing file is
        // exercised as well.
        ASSERT_TRUE(save_image_file(image, folder / "x.gif").ok());
        const Result<RgbaBitmap> back = load_image_file(folder / "x.gif");
        ASSERT_TRUE(back.ok()) << back.error;
        EXPECT_EQ(back.value->width, image.width);
        EXPECT_EQ(back.value->pixels, image.pixels) << image.width << " x " << image.height;
    }
}

TEST(SaveImageFile, GifOfManyColoursIsQuantisedClosely) {
    RgbaBitmap gradient{64, 64, std::vector<uint8_t>(64 * 64 * 4)};
    // Red takes 64 steps across and green 64 down, 4096 colours for a format that holds 256.
    for (size_t i = 0; i < 64 * 64; ++i) {
        gradient.pixels[i * 4] = static_cast<uint8_t>(i % 64 * 4),
                            gradient.pixels[i * 4 + 1] = static_cast<uint8_t>(i / 64 * 4);
        gradient.pixels[i * 4 + 2] = 128, gradient.pixels[i * 4 + 3] = 255;
    }
    const Result<std::vector<uint8_t>> gif = encode_image(gradient, "gif");
    ASSERT_TRUE(gif.ok());
    const Result<RgbaBitmap> back = decode_image(*gif.value, "gif");
    ASSERT_TRUE(back.ok()) << back.error;
    // 4096 colours in 256 entries are 16 for each, for instance 4 × 4 neighbouring steps that span
    // 12 in red and green. The limit of 16 leaves little beyond that.
    EXPECT_LE(largest_difference(*back.value, gradient), 16);
}

// A failed save never destroys the file it was meant to replace, and leaves no partial file behind.
TEST(SaveImageFile, FailedSaveKeepsTheOldFile) {
    TempFolder folder;
    const std::vector<uint8_t> old = {'o', 'l', 'd', 0, 1, 2};
    struct Case {
        const char* name;
        RgbaBitmap image;
        const char* cause;
    };
    // Each image breaks a limit of its own format. The empty one is reported differently: for JPEG
    // it falls under the range of sizes, for BMP it has its own text.
    const Case cases[] = {
        {"old.jpg", filled_image(70000, 1, 1, 2, 3, 255), "JPEG images must be 1 to 65,535 pixels wide and high."},
        {"old.jpeg", RgbaBitmap{}, "JPEG images must be 1 to 65,535 pixels wide and high."},
        {"old.webp", filled_image(20000, 1, 1, 2, 3, 255), "WebP images can be at most 16,383 pixels wide and high."},
        {"old.gif", filled_image(1, 70000, 1, 2, 3, 255), "GIF images can be at most 65,535 pixels wide and high."},
        {"old.bmp", RgbaBitmap{}, "The image is empty."},
    };
    for (const Case& c : cases) {
        const fs::path path = folder / c.name;
        write_bytes(path, old);
        const Result<> saved = save_image_file(c.image, path);
        EXPECT_EQ(saved.error, save_failure(path, c.cause)) << c.name;
        EXPECT_EQ(read_bytes(path), old) << c.name;
        // The old file must be the only entry, which also rules out a temporary file left beside
        // it.
        EXPECT_EQ(folder_entries(folder.path), std::vector<fs::path>{c.name});
        // The next pass expects its own name alone in the folder, so this one has to go.
        fs::remove(path);
    }
}

// A crash between writing and renaming leaves "~lw….tmp" behind; the next save into that folder takes it away,
// and nothing else of that folder.
TEST(SaveImageFile, ClearsTemporaryFilesACrashLeft) {
    TempFolder folder;
    // The first two have the form "~lw", eight hexadecimal digits, ".tmp" and must disappear. The
    // third lacks the prefix and the fourth goes on after ".tmp", so both must stay.
    for (const char* name : {"~lw0123abcd.tmp", "~lwffffffff.tmp", "settings.tmp", "~lw0123abcd.tmp.png"})
        write_bytes(folder / name, {1, 2, 3});
    ASSERT_TRUE(save_image_file(sample_image(4, 4), folder / "x.png").ok());
    std::vector<fs::path> left = folder_entries(folder.path);
    // Sorting makes the comparison independent of the order in which the folder is listed. "~"
    // sorts after the letters.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<fs::path>{"settings.tmp", "x.png", "~lw0123abcd.tmp.png"}));
}

TEST(SaveImageFile, MissingFolder) {
    TempFolder folder;
    // JPEG: the file system's text alone. Other formats: with header and path.
    const Result<> jpeg = save_image_file(sample_image(4, 4), folder / "missing" / "x.jpg");
    EXPECT_FALSE(jpeg.ok());
    EXPECT_FALSE(jpeg.error.empty());
    EXPECT_EQ(jpeg.error.find("The image could not be saved"), std::string::npos) << jpeg.error;
    const Result<> png = save_image_file(sample_image(4, 4), folder / "missing" / "x.png");
    // rfind with position 0 looks only at the start of the text, so this is a test for a prefix.
    // What follows comes from the system and cannot be spelled out here.
    EXPECT_EQ(png.error.rfind(save_failure(folder / "missing" / "x.png", ""), 0), 0u) << png.error;
    // Something must follow the header and the path, so an empty cause does not pass.
    EXPECT_GT(png.error.size(), save_failure(folder / "missing" / "x.png", "").size());
}

TEST(LoadImageFile, Failures) {
    TempFolder folder;
    // The file does not exist, yet the answer names the format: the extension is judged before the
    // file is opened.
    EXPECT_EQ(load_image_file(folder / "x.tiff").error, "The format \"tiff\" is not supported.");
    const Result<RgbaBitmap> missing = load_image_file(folder / "missing.png");
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(missing.error.empty());
    write_bytes(folder / "text.png", {'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(load_image_file(folder / "text.png").error, "The file is not a readable PNG image.");
    write_bytes(folder / "text.jpg", {'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(load_image_file(folder / "text.jpg").error, "The file is not a readable JPEG image.");
    // A JPEG's bytes 16 to 23, read as a PNG header, once announced an image of 65536 × 4292542531 pixels.
    const std::vector<uint8_t> jpeg = *encode_image(sample_image(8, 8), "jpg").value;
    // The extension chooses the decoder even when the content is a valid image of another format,
    // so this must fail as a PNG.
    write_bytes(folder / "photo.png", jpeg);
    EXPECT_EQ(load_image_file(folder / "photo.png").error, "The file is not a readable PNG image.");
}

TEST(LoadImageFile, AFileTooLargeIsToldByItsSizeBeforeAnythingIsRead) {
    TempFolder folder;
    const fs::path huge = folder / "huge.png";
    write_bytes(huge, {});
    // Only the length is set to 3 GiB. Reading the file first would show up in the probe below.
    fs::resize_file(huge, uint64_t{3} << 30);  // sparse: no disk space taken
    // Made just before the call, so that the limit of 1 MB applies to the loading.
    AllocationProbe probe;
    EXPECT_EQ(load_image_file(huge).error, "The file is too large.");
    EXPECT_LT(probe.largest(), size_t{1} << 20);
}

// Outside files announce their size in a header; nothing may be allocated for it before it is checked.
TEST(DecodeImage, OversizedHeadersAreRefusedBeforeAllocating) {
    const auto le16 = [](std::vector<uint8_t>& b, uint32_t v) {
        b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
    };
    const auto le32 = [&](std::vector<uint8_t>& b, uint32_t v) { le16(b, v & 0xffff), le16(b, v >> 16); };

    // Both sides are 0x000186a0 = 100000, which would take 40 GB as RGBA. Nothing follows the
    // header, so the refusal has to come from the announced size and not from the missing pixels.
    std::vector<uint8_t> png = {0x89, 'P',  'N',  'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
                                1,    0x86, 0xa0, 0,   1,    0x86, 0xa0, 8,    6, 0, 0, 0,  0,   0,   0,   0};
    std::vector<uint8_t> bmp = {'B', 'M'};
    // Together with "BM" this is 14 bytes; with the info header of 40 the rows are announced at
    // byte 54.
    le32(bmp, 0), le32(bmp, 0), le32(bmp, 54);            // file header
    le32(bmp, 40), le32(bmp, 100000), le32(bmp, 100000);  // info header: 100000 × 100000
    le16(bmp, 1), le16(bmp, 24), le32(bmp, 0), le32(bmp, 0);
    // Two resolutions and two colour counts complete the 40 bytes.
    for (int i = 0; i < 4; ++i) le32(bmp, 0);
    std::vector<uint8_t> run_length_bmp = bmp;  // the same size in run-length rows at 8 bits
    // Byte 28 is 14 + 14, the bit count, and byte 30 is 14 + 16, the compression: 24 bits plain
    // become 8 bits RLE8.
    run_length_bmp[28] = 8, run_length_bmp[30] = 1;
    // Both sides are 0xffff = 65535, the largest that the format can announce.
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0xff, 0xff, 0xff, 0xff, 0, 0, 0};
    // Baseline frame header of 20000 × 10000 (stb itself refuses sizes above 2^30 bytes).
    std::vector<uint8_t> jpeg = {0xff, 0xd8, 0xff, 0xc0, 0,    17, 8, 0x27, 0x10, 0x4e, 0x20, 3,
                                 1,    0x11, 0,    2,    0x11, 0,  3, 0x11, 0,    0xff, 0xd9};
    // Lossless WebP of 16384 × 16384.
    std::vector<uint8_t> webp = {'R',  'I', 'F', 'F', 26, 0, 0, 0, 'W',  'E',  'B',  'P',
                                 'V',  'P', '8', 'L', 13, 0, 0, 0, 0x2f, 0xff, 0xff, 0xff,
                                 0x0f, 0,   0,   0,   0,  0, 0, 0, 0,    0};
    // In the WebP the 28 one-bits after 0x2f are two fields of 14 bits, each holding its side less
    // one: 0x3fff + 1 = 16384. The pairs refer to the vectors above and do not copy them.
    const std::pair<const char*, const std::vector<uint8_t>&> cases[] = {
        {"png", png}, {"bmp", bmp}, {"bmp", run_length_bmp}, {"gif", gif}, {"jpg", jpeg}, {"webp", webp}};
    for (const auto& [extension, bytes] : cases) {
        // A new probe for each input, so that one format's allocations are not counted against the
        // next.
        AllocationProbe probe;
        const Result<RgbaBitmap> image = decode_image(bytes, extension);
        EXPECT_LT(probe.largest(), size_t{1} << 20) << extension;
        EXPECT_FALSE(image.ok()) << extension;
        // Only the start is compared, since the text goes on in the parenthesis. A mere "not
        // readable" would fail here, so the size itself must be the reason.
        EXPECT_EQ(image.error.rfind("The image is too large (", 0), 0u) << extension << ": " << image.error;
    }
}

// stb_image 2.27 would write beyond its Huffman tables for a table of more than 256 codes.
TEST(DecodeImage, JpegWithOversizedHuffmanTableIsRefused) {
    const std::vector<uint8_t> valid = *encode_image(sample_image(8, 8), "jpg").value;
    // After the start marker comes a Huffman table segment. Its length 0x0113 = 275 fits what
    // follows: 2 for itself, 1 for the table number, 16 counts and 256 values.
    std::vector<uint8_t> crafted = {0xff, 0xd8, 0xff, 0xc4, 0x01, 0x13, 0x00};
    crafted.insert(crafted.end(), 16, 0xff);  // 16 × 255 codes
    crafted.resize(crafted.size() + 256, 0x01);
    // The valid file is added without its own two-byte start marker. The rest is a good image, so
    // only the table can be the reason for the refusal.
    crafted.insert(crafted.end(), valid.begin() + 2, valid.end());
    EXPECT_EQ(decode_image(crafted, "jpg").error, "The file is not a readable JPEG image.");
    EXPECT_EQ(decode_image(crafted, "gif").error, "The file is not a readable GIF image.");  // no GIF at all

    // The same bytes inside an application segment are no table: the file stays readable.
    std::vector<uint8_t> hidden = {0xff, 0xd8, 0xff, 0xe1, 0x00, 0x15, 0xff, 0xc4, 0x00, 0x13, 0x00};
    // The segment length 0x15 = 21 covers itself, the five bytes after it and 14 of these. The
    // fifteenth 0xff lies after the segment, where JPEG allows fill bytes before the next marker.
    hidden.insert(hidden.end(), 15, 0xff);
    hidden.insert(hidden.end(), valid.begin() + 2, valid.end());
    EXPECT_TRUE(decode_image(hidden, "jpg").ok());
}

// Under the sanitizers this shows that no decoder reads beyond a cut-off file.
TEST(DecodeImage, CutOffFilesAreSafe) {
    const RgbaBitmap image = sample_image(9, 7);
    for (const char* extension : {"png", "jpg", "bmp", "webp", "gif"}) {
        const std::vector<uint8_t> full = *encode_image(image, extension).value;
        // The whole file must decode, or the loop below would show nothing about the cuts.
        ASSERT_TRUE(decode_image(full, extension).ok()) << extension;
        for (size_t length = 0; length < full.size(); ++length) {
            // A copy of exactly this length, so that a read past the cut leaves the allocation and
            // the sanitizer can see it. A view into the full file would hide it.
            const std::vector<uint8_t> part(full.begin(), full.begin() + static_cast<ptrdiff_t>(length));
            const Result<RgbaBitmap> decoded = decode_image(part, extension);
            // Success is allowed, since a cut may take only bytes that the pixels do not need. The
            // image must then still have four bytes for each pixel of its size.
            if (decoded.ok()) {
                EXPECT_EQ(decoded.value->pixels.size(), size_t{decoded.value->width} * decoded.value->height * 4);
            }
        }
    }
}

TEST(UniquePath, CountsUpFromTwo) {
    TempFolder folder;
    const fs::path first = unique_path(folder.path, "Screenshot 2025-03-14 093005", "png");
    EXPECT_EQ(first, folder / "Screenshot 2025-03-14 093005.png");
    EXPECT_TRUE(fs::exists(first));  // claimed
    EXPECT_EQ(fs::file_size(first), 0u);
    // The same call gives another name because the call before left an empty file under the first
    // one. Counting starts at 2, as the plain name is the first.
    EXPECT_EQ(unique_path(folder.path, "Screenshot 2025-03-14 093005", "png"),
              folder / "Screenshot 2025-03-14 093005 (2).png");
    EXPECT_EQ(unique_path(folder.path, "Screenshot 2025-03-14 093005", "png"),
              folder / "Screenshot 2025-03-14 093005 (3).png");
    // A folder of that name is taken too.
    fs::create_directory(folder / "Video.mp4");
    EXPECT_EQ(unique_path(folder.path, "Video", "mp4"), folder / "Video (2).mp4");
}

TEST(UniquePath, MissingFolderGivesTheFirstName) {
    TempFolder folder;
    // Nothing can be claimed without the folder, so the plain name comes back unclaimed and the
    // folder is not created.
    EXPECT_EQ(unique_path(folder / "missing", "a", "jpg"), folder / "missing" / "a.jpg");
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST(UniquePath, ConcurrentClaimsNeverCollide) {
    TempFolder folder;
    // 200 claims in all. The number in the last name checked below depends on this product.
    constexpr int THREADS = 8, CLAIMS = 25;
    std::mutex lock;
    std::vector<fs::path> claimed;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < CLAIMS; ++i) {
                // Called outside the lock on purpose, so that the claims really compete. The lock
                // protects only the shared vector.
                fs::path path = unique_path(folder.path, "Screenshot 2025-03-14 093005", "png");
                const std::lock_guard<std::mutex> guard(lock);
                claimed.push_back(std::move(path));
            }
        });
    // After the joins no other thread touches the vector, so it is read below without the lock.
    for (std::thread& thread : threads) thread.join();
    // The set drops duplicates: a name given out twice would make it smaller than 200.
    const std::set<fs::path> distinct(claimed.begin(), claimed.end());
    EXPECT_EQ(distinct.size(), size_t{THREADS * CLAIMS});
    for (const fs::path& path : distinct) EXPECT_TRUE(fs::exists(path)) << path;
    // The first claim has no number and the others count from 2, so 200 claims without a gap end
    // at (200).
    EXPECT_TRUE(distinct.count(folder / "Screenshot 2025-03-14 093005 (200).png"));
}

TEST(UniquePath, ClaimedNameIsReplacedBySave) {
    TempFolder folder;
    const fs::path path = unique_path(folder.path, "Screenshot", "png");
    ASSERT_TRUE(save_image_file(sample_image(3, 3), path).ok());
    EXPECT_EQ(format_of(read_bytes(path)), "png");
    // The image took the place of the empty file: there is no second name and no temporary file.
    EXPECT_EQ(folder_entries(folder.path), std::vector<fs::path>{"Screenshot.png"});
}
