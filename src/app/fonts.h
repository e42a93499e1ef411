#pragma once
// The GUI toolkit's fonts and style. ImGui 1.86 bakes every font at one pixel size, so each (family, size) in use
// is baked at the current DPI and the atlas is built again when the DPI changes or a new size was asked for.
#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

// The annotation font's bytes and face are ANNOT_FONT_BYTES and ANNOT_FONT (render/font.h); the fonts folder is
// windows_fonts_folder() there.
enum class FontFamily : uint8_t { Proportional, Strong, Icons, Annot };
// The font of a family baked at a size in points for the current DPI; sizes in use are baked when the atlas is
// built (asking for one that is not baked yet schedules it for the next rebuild and returns the nearest baked one).
ImFont* ui_font(FontFamily family, float size_pt);
// Whether the icon font exists and has this code point; where it has not, the interface draws a substitute.
bool has_icon_glyph(ImWchar code_point);

// The interface font files read from a fonts folder, each absent when no file of its row could be read.
struct UiFontFiles {
    std::optional<std::vector<uint8_t>> ui;       // SegUIVar.ttf, else segoeui.ttf
    std::optional<std::vector<uint8_t>> strong;   // segoeuib.ttf
    std::optional<std::vector<uint8_t>> icons;    // SegoeIcons.ttf, else segmdl2.ttf
    std::optional<std::vector<uint8_t>> symbols;  // seguisym.ttf
};
UiFontFiles read_ui_font_files(const std::filesystem::path& fonts_folder);

// ImGui sizes a font by its ascender-to-descender height (hhea), not by its em: the ImGui size that gives a font
// of em_px. Bytes that are no readable TrueType/OpenType file (or collection) give em_px unchanged.
float imgui_size_for_em(std::span<const uint8_t> font_file, float em_px);

// Replaces the current ImGui context's fonts with every family at every size in use, baked for pixels_per_point,
// and builds the atlas. The files are read once per process (the annotation font from ANNOT_FONT_BYTES).
void build_ui_fonts(float pixels_per_point);
// Whether the atlas must be built again before the next frame: a new DPI or a size asked for that is not baked.
bool ui_fonts_need_rebuild(float pixels_per_point);

// The light style of the editor onto the current ImGui context, in points.
void apply_ui_style();
