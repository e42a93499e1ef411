#include "annotation/text_measure.h"

#include <algorithm>
#include <cmath>

TextExtent measure_without_font(std::string_view, float size) { return {0.0f, 0, 1.2f * size}; }

BoxSize text_box_padding(float size, bool padded) {
    return padded ? BoxSize{0.45f * size, 0.28f * size} : BoxSize{0.08f * size, 0.04f * size};
}

BoxSize text_box_size(std::string_view utf8, float size, bool padded, TextMeasure measure) {
    // An empty text still gets a box one blank wide, so the item stays visible and can be grabbed.
    const TextExtent extent = measure(utf8.empty() ? std::string_view(" ") : utf8, size);
    const BoxSize padding = text_box_padding(size, padded);
    const float lines = static_cast<float>(std::max<uint32_t>(extent.line_count, 1));
    return {std::fmax(extent.width, 0.5f * size) + 2.0f * padding.width,
            lines * extent.line_height + 2.0f * padding.height};
}
