// Text with the annotation font the test supplies (render_font_tests runs with it in its fonts folder).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "font_folder.h"
#include "render/font.h"
#include "render/render_items.h"
#include "render/text.h"

namespace {

// Constructed during static initialisation, before any test body runs, so WINDIR already points at
// the new folder when a test first calls annot_font(). Without a font file the Fonts folder stays
// empty, and the tests that need glyphs skip themselves.
const WindowsFolder WITH_FONT{test_font_path()};

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper function it
// would leave the helper and let the test go on to dereference a null font.
#define REQUIRE_FONT() \
    if (!annot_font()) GTEST_SKIP() << "no test font (set LW_TEST_FONT)"

// Stream-buffer iterators copy the bytes as they are, whereas formatted extraction would drop
// whitespace bytes. A file that cannot be opened gives an empty vector.
std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Each step shifts the earlier bytes up by eight bits, so the first byte ends up the most
// significant: 0x01, 0x02 gives 0x0102 = 258. The range at … at + bytes must lie within b, and
// bytes may be at most 4.
uint32_t big_endian(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | b[at + i];
    return v;
}

// Offset of a table in a TrueType file, from its table directory.
size_t table_offset(const std::vector<uint8_t>& font, const char* tag) {
    // The table count is the 16-bit number at offset 4. The records follow the 12-byte header, 16
    // bytes each, with the tag first and the offset in bytes 8 to 11: record 2 starts at 12 + 32 =
    // 44, and its offset is read at 52.
    const uint32_t count = big_endian(font, 4, 2);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = 12 + 16 * size_t{i};
        if (std::equal(tag, tag + 4, font.begin() + static_cast<ptrdiff_t>(entry)))
            return big_endian(font, entry + 8, 4);
    }
    // Zero can mean "not found" because the file's own header occupies that position, so no table
    // starts there.
    return 0;
}

// The cast turns the upper half of the 16-bit range negative: 0xFF38 is read as 65336 and becomes
// −200. Descenders lie below the baseline and need this.
int16_t signed_at(const std::vector<uint8_t>& b, size_t at) { return static_cast<int16_t>(big_endian(b, at, 2)); }

TEST(FontFiles, FirstReadableOfTheThreeNames) {
    const TempFolder folder;
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the next read_font_bytes call.
    auto write = [&](const char* name, const char* content) { std::ofstream(folder / name) << content; };
    EXPECT_FALSE(read_font_bytes(folder.path));
    // The files are added from the least to the most preferred, so each later expectation shows
    // the new name winning over those already present. Adding them in the opposite order would
    // leave the first answer standing and prove nothing about precedence.
    write("arial.ttf", "A");
    EXPECT_EQ(read_font_bytes(folder.path), (std::vector<uint8_t>{'A'}));
    write("segoeui.ttf", "S");
    EXPECT_EQ(read_font_bytes(folder.path), (std::vector<uint8_t>{'S'}));
    write("seguisb.ttf", "B");
    EXPECT_EQ(read_font_bytes(folder.path), (std::vector<uint8_t>{'B'}));
}

TEST(FontFiles, FontsFolderFollowsWindir) { EXPECT_EQ(windows_fonts_folder(), WITH_FONT.folder / "Fonts"); }

TEST(FontFiles, BytesThatAreNoFontDoNotParse) {
    EXPECT_EQ(TextFont::parse({'n', 'o', 'p', 'e'}), nullptr);
    EXPECT_EQ(TextFont::parse({}), nullptr);
}

TEST(FontMetrics, TypographicValuesOnlyWhenTheFontAsksForThem) {
    REQUIRE_FONT();
    std::vector<uint8_t> bytes = file_bytes(*test_font_path());
    const size_t os2 = table_offset(bytes, "OS/2"), hhea = table_offset(bytes, "hhea");
    // table_offset reports a missing table as 0, and the fixed offsets added below would then
    // point into unrelated bytes.
    ASSERT_TRUE(os2 && hhea);
    // The flag has to start clear, otherwise both parses would take the typographic values.
    // fsSelection is a big-endian 16-bit field at offset 62, so its bit 7 is the top bit of the
    // byte at 63.
    ASSERT_EQ(bytes[os2 + 63] & 0x80, 0) << "the test font must not set USE_TYPO_METRICS itself";
    const auto plain = TextFont::parse(bytes);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->ascender, signed_at(bytes, hhea + 4));
    EXPECT_EQ(plain->descender, signed_at(bytes, hhea + 6));
    EXPECT_EQ(plain->line_gap, signed_at(bytes, hhea + 8));
    bytes[os2 + 63] |= 0x80;  // fsSelection bit 7; FreeType does not check the table checksums
    const auto typo = TextFont::parse(bytes);
    ASSERT_TRUE(typo);
    EXPECT_EQ(typo->ascender, signed_at(bytes, os2 + 68));
    EXPECT_EQ(typo->descender, signed_at(bytes, os2 + 70));
    EXPECT_EQ(typo->line_gap, signed_at(bytes, os2 + 72));
    // If the two tables held the same ascender, the checks above could pass with the flag ignored;
    // this makes sure the choice of table shows.
    EXPECT_NE(typo->ascender, plain->ascender);
}

TEST(TextLayout, LinesSplitAtLineFeedsOnly) {
    REQUIRE_FONT();
    const TextFont& font = *annot_font();
    // Pixels per font unit: the text size spans ascender to descender, and the descender is
    // negative, so subtracting it adds its depth. An ascender of 1900 and a descender of −500 make
    // 2400 units, hence s = 20 / 2400. The line gap is not part of the size; it is added to the
    // line height separately.
    const float s = 20.0f / static_cast<float>(font.ascender - font.descender);
    const TextLayout empty = layout_text("", 20);
    ASSERT_EQ(empty.lines.size(), 1u);
    EXPECT_EQ(empty.lines[0].width, 0.0f);
    EXPECT_FLOAT_EQ(empty.line_height, 20.0f + s * static_cast<float>(font.line_gap));

    // A trailing line feed opens one more, empty line. The layout's width is that of its widest
    // line, here the single A.
    const TextLayout two = layout_text("A\n", 20);
    ASSERT_EQ(two.lines.size(), 2u);
    EXPECT_EQ(two.lines[0].text, "A");
    EXPECT_EQ(two.lines[1].text, "");
    EXPECT_FLOAT_EQ(two.width, s * static_cast<float>(font.advance(font.glyph_index(U'A'))));

    const TextLayout carriage = layout_text("a\r\nb", 20);
    ASSERT_EQ(carriage.lines.size(), 2u);
    EXPECT_EQ(carriage.lines[0].text, "a\r");  // measured like any other character
}

TEST(TextLayout, PairKerningFromTheKernTable) {
    REQUIRE_FONT();
    const TextFont& font = *annot_font();
    const uint32_t a = font.glyph_index(U'A'), v = font.glyph_index(U'V');
    const int32_t kern = font.kerning(a, v);
    // A kerning of zero would let the width check pass even if layout_text ignored the pair.
    ASSERT_LT(kern, 0) << "the test font kerns A and V";
    const float s = 40.0f / static_cast<float>(font.ascender - font.descender);
    const float expected = s * static_cast<float>(font.advance(a)) + s * static_cast<float>(kern) +
                           s * static_cast<float>(font.advance(v));
    EXPECT_FLOAT_EQ(layout_text("AV", 40).width, expected);
}

TEST(TextLayout, UnmappedCharactersUseTheMissingGlyph) {
    REQUIRE_FONT();
    const TextFont& font = *annot_font();
    // This private-use code point is the one the four UTF-8 bytes below encode. Glyph 0 is the
    // missing glyph, and its advance still counts towards the width of the text.
    EXPECT_EQ(font.glyph_index(U'\U0010FFFD'), 0u);
    const float s = 20.0f / static_cast<float>(font.ascender - font.descender);
    EXPECT_FLOAT_EQ(layout_text("\xF4\x8F\xBF\xBD", 20).width, s * static_cast<float>(font.advance(0)));
    // A space has a glyph and an advance but no contours, so its outline is empty; callers must
    // allow for that.
    EXPECT_FALSE(font.outline(font.glyph_index(U' ')));
    EXPECT_TRUE(font.outline(font.glyph_index(U'A')));
}

TEST(TextLayout, EmptyTextBoxIsAtLeastHalfTheSizeWide) {
    REQUIRE_FONT();
    const BoxSize box = text_box_size("", 20, true, measure_text);
    EXPECT_GE(box.width, 10.0f + 18.0f);
}

// Starts at byte 3 to visit the alpha of each pixel. An edge pixel counts when its alpha is at
// least 129, so antialiasing shifts the count only slightly.
int opaque_pixels(const RgbaBitmap& image) {
    int count = 0;
    for (size_t i = 3; i < image.pixels.size(); i += 4) count += image.pixels[i] > 128;
    return count;
}

TEST(RasterizeText, GlyphsInTheTextColourInsideTheBox) {
    REQUIRE_FONT();
    const Color green{0, 160, 0, 255};
    const RgbaBitmap plain = rasterize_text("Hi", 30, green, TextStyle{TextStyle::Plain}, 1);
    const BoxSize box = text_box_size("Hi", 30, false, measure_text);
    EXPECT_EQ(plain.width, static_cast<uint32_t>(std::ceil(box.width)));
    EXPECT_EQ(plain.height, static_cast<uint32_t>(std::ceil(box.height)));
    EXPECT_GT(opaque_pixels(plain), 50);
    for (size_t i = 0; i < plain.pixels.size(); i += 4) {
        // Colour is compared only at full alpha: at partial coverage the conversion from
        // premultiplied values can round the channel away from 160.
        if (plain.pixels[i + 3] == 255) {
            EXPECT_EQ(plain.pixels[i + 1], 160);
        }
    }
    // The same text at scale 2 is drawn at twice the size, not scaled up: about four times the ink.
    const RgbaBitmap doubled = rasterize_text("Hi", 30, green, TextStyle{TextStyle::Plain}, 2);
    // The tolerance is one whole plain count: if the plain text has 100 opaque pixels, the doubled
    // one may have 300 to 500.
    EXPECT_NEAR(opaque_pixels(doubled), 4 * opaque_pixels(plain), opaque_pixels(plain));
}

TEST(RasterizeText, TransparentTextColourDrawsNoGlyphs) {
    REQUIRE_FONT();
    const RgbaBitmap plain = rasterize_text("Hi", 30, Color{0, 0, 0, 0}, TextStyle{TextStyle::Plain}, 1);
    EXPECT_EQ(opaque_pixels(plain), 0);
}

}  // namespace

namespace {

// Every line ends in a line feed, so the layout has one more, empty line than the number asked
// for.
std::string long_text(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += "Line " + std::to_string(i) + " of a long note that goes on\n";
    return text;
}

TEST(RasterizeText, APartIsThatPartOfTheWholeBox) {
    REQUIRE_FONT();
    const std::string text = "Hello\nWorld, again\nand a third line";
    for (const TextStyle style : {TextStyle{TextStyle::Plain}, TextStyle{TextStyle::Boxed},
                                  TextStyle{TextStyle::Filled, Color{20, 90, 200, 255}}}) {
        const Color ink{200, 30, 30, 255};
        const RgbaBitmap whole = rasterize_text(text, 24, ink, style, 1.5f);
        const TextPart box = text_box_pixels(text, 24, style, 1.5f);
        ASSERT_EQ(whole.width, box.width);
        const TextPart parts[] = {
            {0, 0, box.width, box.height},
            {10, 7, 40, 30},                                  // inside
            {int64_t{box.width} - 20, 20, 60, 15},            // past the right edge
            {-5, -5, 30, 30},                                 // before the top-left corner
            {0, int64_t{box.height} / 2, box.width, 9},       // a band through the middle line
        };
        // Each part is compared with the same region cut out of the whole rendering. Pixels of a
        // part that lie off the box must be transparent black, which is why wanted values there
        // are 0.
        for (const TextPart& part : parts) {
            SCOPED_TRACE(std::to_string(part.x) + "," + std::to_string(part.y));
            const RgbaBitmap got = rasterize_text_part(text, 24, ink, style, 1.5f, part);
            ASSERT_EQ(got.width, part.width);
            ASSERT_EQ(got.height, part.height);
            int differing = 0;
            for (uint32_t y = 0; y < part.height; ++y) {
                for (uint32_t x = 0; x < part.width; ++x) {
                    // Signed 64-bit coordinates keep positions before the corner negative. In the
                    // part at (−5, −5), pixel (4, 4) maps to (−1, −1) and must be empty, while (5,
                    // 5) maps to the box's pixel (0, 0).
                    const int64_t wx = part.x + x, wy = part.y + y;
                    const bool inside = wx >= 0 && wy >= 0 && wx < whole.width && wy < whole.height;
                    for (int c = 0; c < 4; ++c) {
                        const int want = inside ? whole.pixels[(size_t(wy) * whole.width + size_t(wx)) * 4 + c] : 0;
                        // A difference of one step is put down to rounding; anything larger
                        // counts, and not one such channel is allowed.
                        differing += std::abs(want - got.pixels[(size_t(y) * part.width + x) * 4 + c]) > 1;
                    }
                }
            }
            EXPECT_EQ(differing, 0);
        }
    }
}

// 10 000 lines once took 17 s (under the sanitizers) for a preview shrunk to 4096 pixels and as long again for a
// thumbnail: every glyph outlined, seen or not.
TEST(RasterizeText, ALongTextCostsThePixelsItMakesNotItsLength) {
    REQUIRE_FONT();
    const std::string text = long_text(10'000);
    const TextStyle plain{TextStyle::Plain};
    const auto started = std::chrono::steady_clock::now();
    const TextPart box = text_box_pixels(text, 28, plain, 1.0f);
    // Scales the longer side to 4096. The many lines make the box taller than wide, so that side
    // is the height, as the check on preview.height confirms.
    const float preview_scale = 4096.0f / static_cast<float>(std::max(box.width, box.height));
    const RgbaBitmap preview = rasterize_text(text, 28, Color{0, 0, 0, 255}, plain, preview_scale);
    RgbaBitmap background{320, 180, std::vector<uint8_t>(320 * 180 * 4, 255)};
    const std::vector<Item> items{Item{Text{{100, 100}, text, 28, false}, Color{0, 0, 0, 255}, 2}};
    const RgbaBitmap thumbnail = render_items(background, items, 1.0f / 6.0f);
    // The clock covers measuring the box, the preview and the thumbnail together, so one slow step
    // is enough to break the limit.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(preview.height, 4096u);
    int inked = 0;  // lines this small come out grey rather than opaque
    for (size_t i = 3; i < preview.pixels.size(); i += 4) inked += preview.pixels[i] > 0;
    EXPECT_GT(inked, 1000);
    int dark = 0;  // the text starts at (100, 100) / 6 and fills the thumbnail below and right of it
    for (uint32_t y = 0; y < 180; ++y)
        for (uint32_t x = 0; x < 320; ++x) dark += thumbnail.pixels[(size_t(y) * 320 + x) * 4] < 200;
    EXPECT_GT(dark, 500);
    // The text origin falls at 100 / 6 ≈ 16.7, so rows 0 to 14 lie above it with a small margin
    // and must keep the white background.
    for (uint32_t y = 0; y < 15; ++y)
        for (uint32_t x = 0; x < 320; ++x) ASSERT_EQ(thumbnail.pixels[(size_t(y) * 320 + x) * 4], 255) << x << "," << y;
}

}  // namespace
