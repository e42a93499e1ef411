/*
 * Reads the Windows UI font files once per process, bakes them into the ImGui atlas for each
 * wanted family and size, and sets the ImGui style. One shared table ties the sizes asked for, the
 * fonts baked and the context they belong to. A lookup that misses records the new size and
 * answers with the nearest baked one. The rebuild check then reports true until build_ui_fonts has
 * baked the whole wanted set again. Font pointers therefore last only until the next build.
 */
#include "app/fonts.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "app/colors.h"
#include "render/font.h"

namespace {

// Latin-1, Latin Extended-A, General Punctuation (– … ·), and the arrows, minus, gear and cross that stand in for
// icons where the icon font is missing.
constexpr ImWchar TEXT_RANGES[] = {0x0020, 0x017F, 0x2000, 0x206F, 0x2190, 0x21FF, 0x2212,
                                   0x2212, 0x2600, 0x26FF, 0x2700, 0x27BF, 0};
// The private-use block of the Windows icon fonts.
constexpr ImWchar ICON_RANGES[] = {0xE700, 0xF8FF, 0};

using FontKey = std::pair<FontFamily, int>;  // size in tenths of a point

// Whole tenths of a point keep float noise from making two keys for one size: 11.5 gives 115. The
// negated test also catches NaN, which becomes 10 (1 pt) like zero and negative sizes; the cap at
// 400 pt bounds what one request can cost the atlas.
int size_key(float size_pt) {
    if (!(size_pt > 0)) return 10;
    return static_cast<int>(std::lround(std::min(size_pt, 400.0f) * 10.0f));
}

struct FontTable {
    ImGuiContext* context = nullptr;
    float pixels_per_point = 0;
    // Every size the panels, pages and dialogs use, baked from the start: a size first asked for by a page that
    // just opened would be drawn in the nearest one, and the page would jump when the atlas has it a frame later.
    std::set<FontKey> wanted{
        {FontFamily::Proportional, 115}, {FontFamily::Proportional, 120}, {FontFamily::Proportional, 125},
        {FontFamily::Proportional, 130}, {FontFamily::Proportional, 140}, {FontFamily::Proportional, 150},
        {FontFamily::Proportional, 160}, {FontFamily::Proportional, 240}, {FontFamily::Strong, 135},
        {FontFamily::Strong, 140},       {FontFamily::Strong, 170},       {FontFamily::Strong, 200},
        {FontFamily::Strong, 220},       {FontFamily::Strong, 300},       {FontFamily::Icons, 150}};
    // The atlas owns these fonts. Clearing the atlas frees them, so the map has to be emptied
    // together with it.
    std::map<FontKey, ImFont*> fonts;
    // Set when a lookup adds a new key to wanted, cleared by the next build.
    bool size_missing = false;
};

// GUI thread only, like ImGui itself.
FontTable& font_table() {
    static FontTable table;
    return table;
}

// An empty file counts as missing, so a font that is present has at least one byte.
std::optional<std::vector<uint8_t>> read_whole(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad() || bytes.empty()) return std::nullopt;
    return bytes;
}

// The names are in order of preference. A file that is absent, empty or throws while being read
// only moves the search on to the next name.
std::optional<std::vector<uint8_t>> read_first(const std::filesystem::path& folder,
                                               std::initializer_list<const char*> names) {
    for (const char* name : names) {
        try {
            if (auto bytes = read_whole(folder / name)) return bytes;
        } catch (const std::exception&) {
            // An unreadable or huge file is a missing font.
        }
    }
    return std::nullopt;
}

// The files are assigned once and then stay in place, which is what lets the font sources and the
// atlas borrow pointers to their bytes.
const UiFontFiles& system_ui_font_files() {
    static std::once_flag once;
    static UiFontFiles files;
    std::call_once(once, [] { files = read_ui_font_files(windows_fonts_folder()); });
    return files;
}

// Font files store numbers big-endian: 00 01 00 00 reads as 65536. Neither reader checks bounds,
// so the caller must have done so.
uint32_t read_u32(std::span<const uint8_t> b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
uint16_t read_u16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }

// The offset of the table with this tag in the font at font_offset, or none.
std::optional<size_t> find_table(std::span<const uint8_t> b, size_t font_offset, const char (&tag)[5],
                                 size_t min_length) {
    // The font header takes 12 bytes, with the table count at byte 4; 16-byte records follow, each
    // with its tag first and its table offset at byte 8.
    if (font_offset + 12 > b.size()) return std::nullopt;
    const size_t count = read_u16(b, font_offset + 4);
    for (size_t i = 0; i < count; ++i) {
        const size_t record = font_offset + 12 + 16 * i;
        if (record + 16 > b.size()) return std::nullopt;
        if (std::equal(tag, tag + 4, b.begin() + static_cast<std::ptrdiff_t>(record))) {
            const size_t offset = read_u32(b, record + 8);
            // Table offsets count from the start of the file, even inside a collection, so
            // font_offset is not added. The second test catches a sum that wraps where size_t has
            // 32 bits.
            if (offset + min_length > b.size() || offset + min_length < offset) return std::nullopt;
            return offset;
        }
    }
    return std::nullopt;
}

struct Source {
    const std::vector<uint8_t>* bytes = nullptr;  // none: ImGui's built-in font
    const ImWchar* ranges = TEXT_RANGES;
};

// Merges a chain into one ImFont. The first source creates it and the later ones only fill in
// glyphs it still lacks, so the order of the chain is the order of preference.
ImFont* add_chain(ImFontAtlas& atlas, const std::vector<Source>& chain, float size_px, bool high_dpi) {
    ImFont* font = nullptr;
    for (const Source& source : chain) {
        ImFontConfig config;
        // Sub-pixel oversampling only pays where pixels are large; the icon block is big and drawn pixel-snapped.
        const bool icons = source.ranges == ICON_RANGES;
        config.OversampleH = icons || high_dpi ? 1 : 2;
        config.PixelSnapH = icons;
        // Stays false until some source has produced a font, since merging needs an existing font
        // to merge into.
        config.MergeMode = font != nullptr;
        config.FontDataOwnedByAtlas = false;  // the bytes are read once per process and shared by every rebuild
        config.GlyphRanges = source.ranges;
        ImFont* added = nullptr;
        if (source.bytes) {
            // Worked out per file, because fonts differ in their ascender and descender; with one
            // common size the merged glyphs would not match in em size.
            config.SizePixels = imgui_size_for_em(*source.bytes, size_px);
            added = atlas.AddFontFromMemoryTTF(const_cast<uint8_t*>(source.bytes->data()),
                                               static_cast<int>(source.bytes->size()), config.SizePixels, &config,
                                               source.ranges);
        } else {
            config.SizePixels = std::round(size_px);
            config.GlyphRanges = nullptr;  // the built-in font has Latin-1 only
            added = atlas.AddFontDefault(&config);
        }
        if (!font) font = added;
    }
    return font;
}

// The general UI font closes the Strong, Icons and Annot chains, so a missing special file falls
// back to it. Where that file is missing too, its null source means the built-in font, so a chain
// is never empty.
std::vector<Source> family_chain(FontFamily family) {
    const UiFontFiles& files = system_ui_font_files();
    const std::vector<Source> base{Source{files.ui ? &*files.ui : nullptr}};
    std::vector<Source> chain;
    switch (family) {
        case FontFamily::Proportional:
            chain = base;
            if (files.symbols) chain.push_back(Source{&*files.symbols});
            return chain;
        case FontFamily::Strong:
            if (files.strong) chain.push_back(Source{&*files.strong});
            break;
        case FontFamily::Icons:
            if (files.icons) chain.push_back(Source{&*files.icons, ICON_RANGES});
            break;
        case FontFamily::Annot:
            if (const auto& annot = ANNOT_FONT_BYTES.get()) chain.push_back(Source{&*annot});
            break;
    }
    chain.insert(chain.end(), base.begin(), base.end());
    return chain;
}

}  // namespace

UiFontFiles read_ui_font_files(const std::filesystem::path& folder) {
    UiFontFiles files;
    files.ui = read_first(folder, {"SegUIVar.ttf", "segoeui.ttf"});
    files.strong = read_first(folder, {"segoeuib.ttf"});
    files.icons = read_first(folder, {"SegoeIcons.ttf", "segmdl2.ttf"});
    files.symbols = read_first(folder, {"seguisym.ttf"});
    return files;
}

// ImGui's font size spans ascender to descender, while the interface thinks in em sizes. With
// ascender 1900, descender -500 and 2000 units per em, a 14 px em needs 14 × 2400 / 2000 = 16.8.
// Data that cannot be parsed gives em_px back unchanged.
float imgui_size_for_em(std::span<const uint8_t> b, float em_px) {
    if (b.size() < 12) return em_px;
    size_t font_offset = 0;
    if (read_u32(b, 0) == 0x74746366) {  // 'ttcf': the first face of the collection
        if (b.size() < 16) return em_px;
        font_offset = read_u32(b, 12);
    }
    // The minimum lengths cover the reads below: bytes 18 and 19 of head, bytes 4 to 7 of hhea.
    const auto head = find_table(b, font_offset, "head", 20);
    const auto hhea = find_table(b, font_offset, "hhea", 8);
    if (!head || !hhea) return em_px;
    const int units_per_em = read_u16(b, *head + 18);
    const int ascender = static_cast<int16_t>(read_u16(b, *hhea + 4));
    // The descender is signed and usually negative: 0xFE0C must read as -500, not 65036.
    const int descender = static_cast<int16_t>(read_u16(b, *hhea + 6));
    if (units_per_em <= 0 || ascender - descender <= 0) return em_px;
    return em_px * static_cast<float>(ascender - descender) / static_cast<float>(units_per_em);
}

// Clearing the atlas invalidates every ImFont handed out before, so this must run between frames,
// and callers must fetch their fonts again through ui_font.
void build_ui_fonts(float pixels_per_point) {
    if (!(pixels_per_point > 0) || !std::isfinite(pixels_per_point)) pixels_per_point = 1.0f;
    FontTable& table = font_table();
    ImGuiIO& io = ImGui::GetIO();
    ImFontAtlas& atlas = *io.Fonts;
    atlas.Clear();
    table.fonts.clear();
    for (const FontKey& key : table.wanted) {
        // At 1.5 pixels per point, key 140 bakes at 21 px; the scale of 1/1.5 set below brings it
        // back to 14 points in layout.
        const float size_px = static_cast<float>(key.second) / 10.0f * pixels_per_point;
        if (ImFont* font = add_chain(atlas, family_chain(key.first), size_px, pixels_per_point >= 2.0f))
            table.fonts[key] = font;
    }
    atlas.Build();
    // Baked in physical pixels, laid out in points: the shell draws with DisplayFramebufferScale.
    for (auto& [key, font] : table.fonts) font->Scale = 1.0f / pixels_per_point;
    // Key 140 is the 14 pt body text. With a null default ImGui uses the first font of the atlas.
    const auto body = table.fonts.find({FontFamily::Proportional, 140});
    io.FontDefault = body != table.fonts.end() ? body->second : nullptr;
    table.context = ImGui::GetCurrentContext();
    table.pixels_per_point = pixels_per_point;
    table.size_missing = false;
}

bool ui_fonts_need_rebuild(float pixels_per_point) {
    const FontTable& table = font_table();
    return table.context != ImGui::GetCurrentContext() || table.pixels_per_point != pixels_per_point ||
           table.size_missing;
}

// Returns the exact size when baked, else the nearest of the same family: 13.2 pt gives key 132
// and draws with 130 until the rebuild. On a tie the smaller size wins, because the map runs
// upwards and only a strictly shorter distance replaces the choice.
ImFont* ui_font(FontFamily family, float size_pt) {
    FontTable& table = font_table();
    const FontKey key{family, size_key(size_pt)};
    if (table.context == ImGui::GetCurrentContext()) {
        if (auto found = table.fonts.find(key); found != table.fonts.end()) return found->second;
    }
    // Only a newly inserted key asks for a rebuild. A size that was wanted but could not be baked
    // would otherwise force one on every lookup.
    if (table.wanted.insert(key).second) table.size_missing = true;
    ImFont* nearest = nullptr;
    int distance = 0;
    if (table.context == ImGui::GetCurrentContext()) {
        for (const auto& [baked, font] : table.fonts) {
            if (baked.first != family) continue;
            const int d = std::abs(baked.second - key.second);
            if (!nearest || d < distance) nearest = font, distance = d;
        }
    }
    return nearest ? nearest : ImGui::GetIO().FontDefault;
}

bool has_icon_glyph(ImWchar code_point) {
    if (!system_ui_font_files().icons) return false;
    const FontTable& table = font_table();
    if (table.context != ImGui::GetCurrentContext()) return false;
    const auto found = table.fonts.find({FontFamily::Icons, 150});
    return found != table.fonts.end() && found->second->FindGlyphNoFallback(code_point) != nullptr;
}

// Works on the current ImGui context, so it has to run after that context is created. Sizes are in
// points, and colours not set here keep their values from the light theme.
void apply_ui_style() {
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    style.ItemSpacing = ImVec2(6, 4);
    style.FramePadding = ImVec2(8, 5);  // with 14 pt text this gives the 28 pt rows of interactive elements
    style.WindowPadding = ImVec2(6, 6);
    style.WindowRounding = 10;
    style.ChildRounding = 0;
    style.PopupRounding = 8;
    style.FrameRounding = 6;
    style.GrabRounding = 6;
    style.WindowBorderSize = 1;
    style.PopupBorderSize = 1;
    style.FrameBorderSize = 0;  // buttons at rest have no border

    const auto rgb = [](int r, int g, int b, int a = 255) {
        return ImVec4(static_cast<float>(r) / 255, static_cast<float>(g) / 255, static_cast<float>(b) / 255,
                      static_cast<float>(a) / 255);
    };
    const ImVec4 accent = ImGui::ColorConvertU32ToFloat4(ACCENT);
    const ImVec4 text = ImGui::ColorConvertU32ToFloat4(TEXT_COLOR);
    const ImVec4 transparent = rgb(0, 0, 0, 0);
    const ImVec4 hovered = rgb(232, 234, 238);
    const ImVec4 pressed = rgb(222, 224, 229);
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = text;
    c[ImGuiCol_TextDisabled] = rgb(140, 144, 151);
    c[ImGuiCol_WindowBg] = rgb(255, 255, 255);
    c[ImGuiCol_ChildBg] = transparent;
    c[ImGuiCol_PopupBg] = rgb(255, 255, 255);
    c[ImGuiCol_Border] = rgb(222, 224, 229);
    c[ImGuiCol_BorderShadow] = transparent;
    c[ImGuiCol_FrameBg] = rgb(255, 255, 255);
    c[ImGuiCol_FrameBgHovered] = hovered;
    c[ImGuiCol_FrameBgActive] = pressed;
    c[ImGuiCol_MenuBarBg] = rgb(247, 248, 250);
    c[ImGuiCol_ScrollbarBg] = rgb(237, 238, 242);
    c[ImGuiCol_CheckMark] = accent;
    c[ImGuiCol_SliderGrab] = rgb(190, 194, 201);
    c[ImGuiCol_SliderGrabActive] = accent;
    c[ImGuiCol_Button] = transparent;
    c[ImGuiCol_ButtonHovered] = hovered;
    c[ImGuiCol_ButtonActive] = pressed;
    c[ImGuiCol_Header] = rgb(224, 244, 245);
    c[ImGuiCol_HeaderHovered] = hovered;
    c[ImGuiCol_HeaderActive] = pressed;
    c[ImGuiCol_Separator] = rgb(222, 224, 229);
    c[ImGuiCol_TextSelectedBg] = rgb(224, 244, 245);
    c[ImGuiCol_NavHighlight] = accent;
    c[ImGuiCol_ModalWindowDimBg] = rgb(0, 0, 0, 100);

    ImGuiIO& io = ImGui::GetIO();
    // Arrows, Space, Enter and Escape are the editor's keys, not ImGui's navigation.
    io.ConfigFlags &= ~(ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad);
    // Otherwise Ctrl and the wheel would scale the text of single ImGui windows.
    io.FontAllowUserScaling = false;
}
