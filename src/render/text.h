#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "annotation/item.h"
#include "annotation/text_measure.h"
#include "images/rgba_bitmap.h"

// Text of Text and Callout items, laid out and drawn from the annotation font (render/font.h), so that the canvas,
// exports and thumbnails show the same glyphs.

struct TextLine {
    std::string text;    // without its line feed
    float width = 0.0f;  // advance width in pixels, kerning included
};

struct TextLayout {
    std::vector<TextLine> lines;
    float width = 0.0f;        // the widest line
    float line_height = 0.0f;  // baseline to baseline
};

// Splits at every U+000A and nowhere else and sums the scaled advances and pair kerning of each line; size is the
// distance from descender to ascender line in pixels. Without the annotation font: no lines, width 0 and line
// height 1.2 × size. No shaping beyond pair kerning, no wrapping.
TextLayout layout_text(std::string_view utf8, float size);

// layout_text reduced to what text_box_size needs; the TextMeasure of the real font.
TextExtent measure_text(std::string_view utf8, float size);

// How a text box is drawn: Plain (no box, small padding), Boxed (white box with a border in the text colour) or
// Filled (box in `fill`, no border); the last two with large padding.
struct TextStyle {
    enum Box : uint8_t { Plain, Boxed, Filled };
    Box box = Plain;
    Color fill;  // Filled only
};

// Pixel area of the largest text box drawn; a larger one comes back as one transparent pixel, as does one wider
// than a pixmap row.
inline constexpr uint64_t MAX_TEXT_BOX_PIXELS = uint64_t{1} << 26;

// The whole text box (box, border, glyphs) at output scale: ⌈w × scale⌉ × ⌈h × scale⌉ of text_box_size, straight
// alpha, its top-left pixel the box's top-left corner. size is in document pixels, scale output pixels per
// document pixel.
RgbaBitmap rasterize_text(std::string_view utf8, float size, Color color, const TextStyle& style, float scale);

// A rectangle of a text box's output pixels, from its top-left corner.
struct TextPart {
    int64_t x = 0, y = 0;
    uint32_t width = 0, height = 0;
};

// The whole box of rasterize_text as a TextPart.
TextPart text_box_pixels(std::string_view utf8, float size, const TextStyle& style, float scale);

// The pixels that rasterize_text makes in part of the box (transparent beyond the box), made without the rest:
// lines and glyphs outside the part are not rasterised, so the work follows the pixels made rather than the
// text's length. The MAX_TEXT_BOX_PIXELS limit applies to the part.
RgbaBitmap rasterize_text_part(std::string_view utf8, float size, Color color, const TextStyle& style, float scale,
                               const TextPart& part);

// Text on a callout of this colour: dark grey (33, 33, 33) when its luma 0.299 r + 0.587 g + 0.114 b exceeds 170,
// else white; opaque either way.
Color callout_text_color(Color fill);

// Whether the text is empty or only Unicode white space.
bool is_blank_text(std::string_view utf8);
