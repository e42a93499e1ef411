/*
 * Checks how the interface fonts are found, sized and baked: the conversion from em size to
 * ImGui's size, the choice among the files of a folder, and the fonts built for a given scale. The
 * build test follows one cycle: build for a scale, ask for fonts, and build again when a new scale
 * or size calls for it. Tests that need a real font skip where DejaVu Sans is not installed.
 */
#include "app/fonts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app_fixture.h"

namespace {

// The comma operator runs the call for its effect while this constant is initialised, before the
// tests start.
const bool FOLDERS_READY = (use_temporary_app_folders(), true);

const std::filesystem::path DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty vector, which the tests take as not installed.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(Fonts, ImGuiSizeFollowsTheAscenderToDescenderHeight) {
    const std::vector<uint8_t> dejavu = file_bytes(DEJAVU);
    if (dejavu.empty()) GTEST_SKIP() << "DejaVu is not installed";
    // DejaVu Sans: hhea ascender 1901, descender -483, 2048 units per em.
    EXPECT_NEAR(imgui_size_for_em(dejavu, 14.0f), 14.0f * 2384 / 2048, 1e-4);
    // Bytes that cannot be read as a font give back the em size itself: 14 stays 14, where
    // DejaVu's metrics give about 16.30.
    const std::vector<uint8_t> garbage(100, 0xAB);
    EXPECT_FLOAT_EQ(imgui_size_for_em(garbage, 14.0f), 14.0f);
    EXPECT_FLOAT_EQ(imgui_size_for_em(std::span(dejavu).first(64), 14.0f), 14.0f) << "cut off";
    EXPECT_FLOAT_EQ(imgui_size_for_em({}, 14.0f), 14.0f);
}

TEST(Fonts, EachFileFallsBackAlongItsRow) {
    const std::filesystem::path dir = use_temporary_app_folders() / "fonts-rows";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "segoeui.ttf", std::ios::binary) << "ui";
    std::ofstream(dir / "segmdl2.ttf", std::ios::binary) << "icons";
    UiFontFiles files = read_ui_font_files(dir);
    EXPECT_EQ(files.ui, (std::vector<uint8_t>{'u', 'i'}));
    EXPECT_EQ(files.icons, (std::vector<uint8_t>{'i', 'c', 'o', 'n', 's'}));
    EXPECT_FALSE(files.strong);
    EXPECT_FALSE(files.symbols);
    std::ofstream(dir / "SegUIVar.ttf", std::ios::binary) << "var";
    // The folder now has both files, and SegUIVar.ttf comes before segoeui.ttf.
    files = read_ui_font_files(dir);
    EXPECT_EQ(files.ui, (std::vector<uint8_t>{'v', 'a', 'r'}));
    EXPECT_FALSE(read_ui_font_files(dir / "missing").ui);
}

TEST(Fonts, EverySizeIsBakedAtTheDpiAndLaidOutInPoints) {
    if (file_bytes(DEJAVU).empty()) GTEST_SKIP() << "DejaVu is not installed";
    ImGuiHeadless imgui;
    build_ui_fonts(1.0f);
    EXPECT_FALSE(ui_fonts_need_rebuild(1.0f));
    EXPECT_TRUE(ui_fonts_need_rebuild(2.0f));
    ImFont* body = ui_font(FontFamily::Proportional, 14);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(ImGui::GetIO().FontDefault, body);
    EXPECT_NEAR(body->FontSize * body->Scale, 14.0f * 2384 / 2048, 0.01);
    // Latin Extended-A and General Punctuation are there; icons are not, without the icon font.
    EXPECT_NE(body->FindGlyphNoFallback(0x0152), nullptr);  // Œ
    EXPECT_NE(body->FindGlyphNoFallback(0x2013), nullptr);  // –
    EXPECT_NE(body->FindGlyphNoFallback(0x00D7), nullptr);  // ×
    EXPECT_FALSE(has_icon_glyph(0xE710));
    ASSERT_NE(ui_font(FontFamily::Icons, 15), nullptr) << "the family exists as the interface font alone";
    ASSERT_NE(ui_font(FontFamily::Strong, 20), nullptr);

    build_ui_fonts(2.0f);
    // The font is fetched anew after the build: about 32.59 pixels now, which its scale halves
    // back to about 16.30.
    body = ui_font(FontFamily::Proportional, 14);
    EXPECT_NEAR(body->FontSize, 2 * 14.0f * 2384 / 2048, 0.01) << "baked in physical pixels";
    EXPECT_NEAR(body->FontSize * body->Scale, 14.0f * 2384 / 2048, 0.01) << "laid out in points";

    // A size not baked yet: the nearest one now, its own after the next build.
    ImFont* nearest = ui_font(FontFamily::Proportional, 14.2f);
    EXPECT_EQ(nearest, body);
    // Asking for 14.2 is enough to call for a rebuild, though the scale is unchanged.
    EXPECT_TRUE(ui_fonts_need_rebuild(2.0f));
    build_ui_fonts(2.0f);
    ImFont* own = ui_font(FontFamily::Proportional, 14.2f);
    EXPECT_NEAR(own->FontSize * own->Scale, 14.2f * 2384 / 2048, 0.01);
}
