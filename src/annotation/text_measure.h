#pragma once
#include <cstdint>
#include <string_view>

// The seam between the annotation model and text layout. Bounds and hit tests need the size of a text box, which
// depends on the annotation font; the font and its layout belong to the renderer (src/render), which the model
// must not depend on. So whoever asks for bounds passes the measuring function in.

// What text layout reports of one text at one pixel size.
struct TextExtent {
    float width = 0.0f;        // widest line in pixels, kerning included
    uint32_t line_count = 0;   // lines laid out; 0 when there is no annotation font
    float line_height = 0.0f;  // pixels from one baseline to the next
};

// Lays the UTF-8 text out at size pixels: split at every U+000A and nowhere else (k line feeds give k + 1 lines,
// an empty text one empty line), per line the sum of scaled advances plus pair kerning; without an annotation font
// {0, 0, 1.2 × size}. Must be pure and safe on any thread. The renderer provides the real one
// (its layout_text reduced to these three numbers); tests may pass their own.
using TextMeasure = TextExtent (*)(std::string_view utf8, float size);

// The measure of a process without annotation font: no lines, width 0, line height 1.2 × size.
TextExtent measure_without_font(std::string_view utf8, float size);

struct BoxSize {
    float width = 0.0f;
    float height = 0.0f;
};

// Inner margin of a text box in pixels: (0.45, 0.28) × size when padded, else (0.08, 0.04) × size.
BoxSize text_box_padding(float size, bool padded);

// The box of a Text (padded when boxed) or Callout (always padded) in pixels:
// width  = max(widest line, 0.5 × size) + 2 × padding x,
// height = max(line count, 1) × line height + 2 × padding y.
// An empty text is measured as one blank.
BoxSize text_box_size(std::string_view utf8, float size, bool padded, TextMeasure measure);
