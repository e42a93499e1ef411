#pragma once
// The three colour palettes; the settings hold indices into them and the canvas colours new items from them.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "annotation/item.h"

struct PaletteColor {
    std::string_view name_de;
    std::string_view name_en;
    Color color;
};

inline constexpr std::array<PaletteColor, 9> PEN_COLORS{{
    {"Rot", "Red", {229, 57, 53, 255}},
    {"Orange", "Orange", {251, 140, 0, 255}},
    {"Gelb", "Yellow", {253, 216, 53, 255}},
    {"Grün", "Green", {67, 160, 71, 255}},
    {"Türkis", "Turquoise", {0, 172, 178, 255}},
    {"Blau", "Blue", {30, 136, 229, 255}},
    {"Pink", "Pink", {236, 64, 122, 255}},
    {"Schwarz", "Black", {33, 33, 33, 255}},
    {"Weiß", "White", {255, 255, 255, 255}},
}};

inline constexpr std::array<PaletteColor, 5> HIGHLIGHT_COLORS{{
    {"Gelb", "Yellow", {255, 235, 59, 255}},
    {"Grün", "Green", {118, 255, 122, 255}},
    {"Türkis", "Turquoise", {100, 232, 236, 255}},
    {"Pink", "Pink", {255, 128, 191, 255}},
    {"Orange", "Orange", {255, 183, 77, 255}},
}};

inline constexpr std::array<PaletteColor, 4> COVER_COLORS{{
    {"Schwarz", "Black", {20, 20, 20, 255}},
    {"Weiß", "White", {255, 255, 255, 255}},
    {"Grau", "Gray", {128, 128, 128, 255}},
    {"Türkis", "Turquoise", {0, 150, 155, 255}},
}};

enum class PaletteKind : uint8_t { Pen, Highlight, Cover };

std::span<const PaletteColor> palette_colors(PaletteKind kind);

// The index of the entry equal to color in all four channels, or none.
std::optional<uint64_t> matching_swatch(std::span<const PaletteColor> palette, Color color);

// The swatch a row shows: the selected item's colour when a palette entry matches it, else the setting's index.
uint64_t shown_swatch(std::span<const PaletteColor> palette, std::optional<Color> item_color, uint64_t setting);
