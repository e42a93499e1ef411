#include "app/palettes.h"

std::span<const PaletteColor> palette_colors(PaletteKind kind) {
    switch (kind) {
        case PaletteKind::Pen: return PEN_COLORS;
        case PaletteKind::Highlight: return HIGHLIGHT_COLORS;
        case PaletteKind::Cover: return COVER_COLORS;
    }
    return PEN_COLORS;
}

std::optional<uint64_t> matching_swatch(std::span<const PaletteColor> palette, Color color) {
    for (size_t i = 0; i < palette.size(); ++i)
        if (palette[i].color == color) return i;
    return std::nullopt;
}

uint64_t shown_swatch(std::span<const PaletteColor> palette, std::optional<Color> item_color, uint64_t setting) {
    if (item_color)
        if (auto match = matching_swatch(palette, *item_color)) return *match;
    return setting;
}
