#include "render/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <limits>

#include "base/file_read.h"
#include "base/system.h"

struct TextFont::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<uint8_t> bytes;  // FreeType reads from them for the face's whole life

    // The face goes before the library that made it, and bytes, a member, is freed only after this
    // body. The null checks serve the early returns of parse.
    ~Face() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

constexpr uint16_t USE_TYPO_METRICS = 1 << 7;

// FreeType's outline walk, turned into our path: quadratic chunks become the cubics they equal exactly.
struct OutlineWalk {
    Path path;
    // End of the last segment: FreeType does not pass a curve's start point, and walk_conic needs
    // it.
    PathPoint current;
};

PathPoint point(const FT_Vector* v) { return {static_cast<float>(v->x), static_cast<float>(v->y)}; }

int walk_move(const FT_Vector* to, void* user) {
    auto& walk = *static_cast<OutlineWalk*>(user);
    // FreeType reports no contour end, so each move closes the contour before it; outline() closes
    // the last one.
    if (!walk.path.verbs.empty()) walk.path.close();
    walk.current = point(to);
    walk.path.move_to(walk.current);
    return 0;
}

int walk_line(const FT_Vector* to, void* user) {
    auto& walk = *static_cast<OutlineWalk*>(user);
    walk.current = point(to);
    walk.path.line_to(walk.current);
    return 0;
}

int walk_conic(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto& walk = *static_cast<OutlineWalk*>(user);
    const PathPoint p0 = walk.current, q = point(control), p1 = point(to);
    // Each control lies two thirds of the way from its end point to q: p0 (0, 0), q (300, 600) and
    // p1 (600, 0) give (200, 400) and (400, 400).
    walk.path.cubic_to({p0.x + 2.0f / 3.0f * (q.x - p0.x), p0.y + 2.0f / 3.0f * (q.y - p0.y)},
                       {p1.x + 2.0f / 3.0f * (q.x - p1.x), p1.y + 2.0f / 3.0f * (q.y - p1.y)}, p1);
    walk.current = p1;
    return 0;
}

int walk_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto& walk = *static_cast<OutlineWalk*>(user);
    walk.current = point(to);
    walk.path.cubic_to(point(c1), point(c2), walk.current);
    return 0;
}

}  // namespace

TextFont::TextFont(std::unique_ptr<Face> face) : face_(std::move(face)) {}

TextFont::~TextFont() = default;

std::unique_ptr<TextFont> TextFont::parse(std::vector<uint8_t> bytes) {
    auto face = std::make_unique<Face>();
    // The bytes must reach their final home before the face is opened, as FreeType keeps the
    // pointer.
    face->bytes = std::move(bytes);
    if (face->bytes.empty() || FT_Init_FreeType(&face->library) != 0) return nullptr;
    if (FT_New_Memory_Face(face->library, face->bytes.data(), static_cast<FT_Long>(face->bytes.size()), 0,
                           &face->face) != 0) {
        face->face = nullptr;
        return nullptr;
    }
    FT_Face f = face->face;
    if (!FT_IS_SCALABLE(f)) return nullptr;
    // Fallback when neither table applies. The gap is what the line height leaves over: height
    // 2500, ascender 1900 and descender -500 give 100.
    int32_t ascender = f->ascender, descender = f->descender, line_gap = f->height - f->ascender + f->descender;
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    // FreeType marks an absent OS/2 table with version 0xFFFF.
    if (os2 && os2->version != 0xFFFF && (os2->fsSelection & USE_TYPO_METRICS)) {
        ascender = os2->sTypoAscender;
        descender = os2->sTypoDescender;
        line_gap = os2->sTypoLineGap;
    } else if (hhea) {
        ascender = hhea->Ascender;
        descender = hhea->Descender;
        line_gap = hhea->Line_Gap;
    }
    if (ascender <= descender) return nullptr;
    // Only the owning pointer moves, so f stays valid below.
    std::unique_ptr<TextFont> font(new TextFont(std::move(face)));
    font->units_per_em = f->units_per_EM;
    font->ascender = ascender;
    font->descender = descender;
    font->line_gap = line_gap;
    return font;
}

uint32_t TextFont::glyph_index(char32_t character) const {
    std::lock_guard guard(lock_);
    return FT_Get_Char_Index(face_->face, character);
}

int32_t TextFont::advance(uint32_t glyph) const {
    std::lock_guard guard(lock_);
    FT_Fixed value = 0;
    // With FT_LOAD_NO_SCALE the advance is in plain font units, not 16.16 pixels, so it needs no
    // shift.
    if (FT_Get_Advance(face_->face, glyph, FT_LOAD_NO_SCALE, &value) != 0) return 0;
    return static_cast<int32_t>(value);
}

int32_t TextFont::kerning(uint32_t left, uint32_t right) const {
    std::lock_guard guard(lock_);
    if (!FT_HAS_KERNING(face_->face)) return 0;
    FT_Vector value{};
    if (FT_Get_Kerning(face_->face, left, right, FT_KERNING_UNSCALED, &value) != 0) return 0;
    return static_cast<int32_t>(value.x);
}

std::optional<Path> TextFont::outline(uint32_t glyph) const {
    std::lock_guard guard(lock_);
    FT_Face f = face_->face;
    if (FT_Load_Glyph(f, glyph, FT_LOAD_NO_SCALE) != 0) return std::nullopt;
    if (f->glyph->format != FT_GLYPH_FORMAT_OUTLINE || f->glyph->outline.n_points == 0) return std::nullopt;
    // Zeroed shift and delta pass the coordinates on unchanged.
    FT_Outline_Funcs funcs{};
    funcs.move_to = walk_move;
    funcs.line_to = walk_line;
    funcs.conic_to = walk_conic;
    funcs.cubic_to = walk_cubic;
    OutlineWalk walk;
    if (FT_Outline_Decompose(&f->glyph->outline, &funcs, &walk) != 0) return std::nullopt;
    walk.path.close();
    return finished_path(std::move(walk.path));
}

std::filesystem::path windows_fonts_folder() {
    std::optional<std::filesystem::path> windows = env_path("WINDIR");
    if (!windows || !utf8_from_path(*windows)) windows = std::filesystem::path("C:\\Windows");
    return *windows / "Fonts";
}

std::optional<std::vector<uint8_t>> read_font_bytes(const std::filesystem::path& fonts_folder) {
    for (const char* name : {"seguisb.ttf", "segoeui.ttf", "arial.ttf"}) {
        try {
            // The system's own fonts: no bound beyond what the reader refuses (devices, pipes, folders).
            const FileRead read = read_whole_file(fonts_folder / name, std::numeric_limits<uint64_t>::max());
            if (read.ok()) return std::vector<uint8_t>(read.bytes.begin(), read.bytes.end());
        } catch (const std::exception&) {
            // A file that cannot be read whole is skipped, like a missing one.
        }
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> load_system_font_bytes() { return read_font_bytes(windows_fonts_folder()); }

std::unique_ptr<TextFont> parse_text_font() {
    const std::optional<std::vector<uint8_t>>& bytes = ANNOT_FONT_BYTES.get();
    if (!bytes) return nullptr;
    try {
        // parse consumes its argument, so the cached bytes are copied.
        return TextFont::parse(*bytes);
    } catch (const std::bad_alloc&) {
        // Returning null lets OnceValue keep the failure; an escaping exception would leave its
        // once_flag unset and the next call would try again.
        return nullptr;
    }
}
