#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "render/raster.h"

// The annotation font: one font file, read and parsed once per process, from which every text item is measured
// and drawn (on the canvas, in exports and in thumbnails alike).

// A parsed font (the first face of its file, a variable font at its default instance). Safe to use from several
// threads: FreeType faces are not, so every query takes the font's own lock for its duration.
class TextFont {
public:
    // None when FreeType cannot read the bytes as a font or its ascender does not lie above its descender.
    static std::unique_ptr<TextFont> parse(std::vector<uint8_t> bytes);
    ~TextFont();
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;

    // Vertical metrics in font units (descender negative): the OS/2 typographic values when the font sets
    // USE_TYPO_METRICS (fsSelection bit 7), else those of the horizontal header.
    int32_t units_per_em = 0;
    int32_t ascender = 0;
    int32_t descender = 0;
    int32_t line_gap = 0;

    // The glyph of a character; 0, the missing-glyph glyph, when the font maps none.
    uint32_t glyph_index(char32_t character) const;
    // Advance width in font units; 0 when the glyph has none.
    int32_t advance(uint32_t glyph) const;
    // Pair kerning from the font's `kern` table in font units; 0 when there is none.
    int32_t kerning(uint32_t left, uint32_t right) const;
    // The outline in font units, y up; none for a glyph without one (a blank).
    std::optional<Path> outline(uint32_t glyph) const;

private:
    struct Face;
    explicit TextFont(std::unique_ptr<Face> face);
    std::unique_ptr<Face> face_;
    mutable std::mutex lock_;
};

// A value made on first use by whichever thread comes first (the others wait), then only read. It is never
// destroyed, so a thread still drawing while the process ends never sees it go.
template <class T>
class OnceValue {
public:
    explicit constexpr OnceValue(T (*init)()) : init_(init) {}
    const T& get() const {
        std::call_once(flag_, [this] { value_ = new T(init_()); });
        return *value_;
    }

private:
    T (*init_)();
    mutable std::once_flag flag_;
    mutable const T* value_ = nullptr;
};

// The Windows fonts folder: "WINDIR" (when set and valid Unicode, else C:\Windows), then "Fonts".
std::filesystem::path windows_fonts_folder();

// The whole of the first of "seguisb.ttf", "segoeui.ttf" and "arial.ttf" in the folder that can be read.
std::optional<std::vector<uint8_t>> read_font_bytes(const std::filesystem::path& fonts_folder);

// read_font_bytes of the Windows fonts folder: the initialiser of ANNOT_FONT_BYTES.
std::optional<std::vector<uint8_t>> load_system_font_bytes();

// A copy of ANNOT_FONT_BYTES parsed, or none: the initialiser of ANNOT_FONT.
std::unique_ptr<TextFont> parse_text_font();

inline OnceValue<std::optional<std::vector<uint8_t>>> ANNOT_FONT_BYTES{load_system_font_bytes};
inline OnceValue<std::unique_ptr<TextFont>> ANNOT_FONT{parse_text_font};

// The annotation font, loading it on first use; null when there is none. Never retried.
inline const TextFont* annot_font() { return ANNOT_FONT.get().get(); }
