#pragma once
// The eleven tool buttons and the vocabulary of the tools: icons, labels and shortcut letters.
#include <array>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/ui/widgets.h"

struct ToolEntry {
    std::string_view icon;  // one private-use code point of the icon font
    std::string_view label_de;
    std::string_view label_en;
    Tool tool;
    std::string_view letter;
};

// In the order the buttons are shown, left to right.
inline constexpr std::array<ToolEntry, TOOL_COUNT> TOOL_ENTRIES{{
    {"\uE8B0", "Auswählen", "Select", Tool::Select, "V"},
    {"\uE7A8", "Zuschneiden", "Crop", Tool::Crop, "C"},
    {"\uE7E6", "Markieren", "Highlight", Tool::Highlight, "M"},
    {"\uE76D", "Stift", "Pen", Tool::Pen, "P"},
    {"\uE8D2", "Text", "Text", Tool::Text, "T"},
    {"\uE90A", "Hinweis", "Callout", Tool::Callout, "H"},
    {"\uE72A", "Pfeil", "Arrow", Tool::Arrow, "A"},
    {"\uE739", "Box", "Box", Tool::Rect, "R"},
    {"\uEA3A", "Rund", "Round", Tool::Ellipse, "E"},
    {"\uE73B", "Überdecken", "Cover", Tool::Cover, "D"},
    {"\uEB42", "Weichzeichnen", "Blur", Tool::Blur, "B"},
}};

const ToolEntry& tool_entry(Tool tool);
// The button's label in the UI language.
std::string_view tool_label(const ToolEntry& entry);
// "Select (V)", "Square box (R)", "Runde Box (Ellipse) (E)".
std::string tool_tooltip(const ToolEntry& entry);

// Adds the palette's buttons to the row and chooses the clicked tool in the same frame.
void tool_palette_ui(Row& row, App& app, AppContext& ctx, bool show_labels);
