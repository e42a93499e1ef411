#pragma once
// The vocabulary of the tools, one table for the palette, the tool letters and the bottom bar's hint, and the one
// operation that changes the tool.
#include <array>
#include <string_view>

#include "app/editor_types.h"

struct App;

struct ToolEntry {
    std::string_view icon;  // one private-use code point of the icon font
    std::string_view label_de;
    std::string_view label_en;
    Tool tool;
    std::string_view letter;   // the plain key that chooses the tool
    std::string_view hint_de;  // the bottom bar's line while the tool is chosen
    std::string_view hint_en;
};

// In the order the palette shows the buttons, left to right.
inline constexpr std::array<ToolEntry, TOOL_COUNT> TOOL_ENTRIES{{
    {"\uE8B0", "Auswählen", "Select", Tool::Select, "V",
     "Klicken wählt, Ziehen verschiebt, Entf löscht. Eingefügte Bilder: Ecken ändern die Größe, Kantenmitten "
     "schneiden zu.",
     "Click selects, drag moves, Del deletes. Pasted images: corners resize, edge centres crop."},
    {"\uE7A8", "Zuschneiden", "Crop", Tool::Crop, "C",
     "Rahmen an den Griffen anpassen oder neu aufziehen. Enter oder Doppelklick schneidet zu, Esc setzt zurück.",
     "Adjust the frame by its handles or drag a new one. Enter or double-click crops, Esc resets."},
    {"\uE7E6", "Markieren", "Highlight", Tool::Highlight, "M", "Ziehen markiert farbig. Umschalt: gerade Linie.",
     "Drag to highlight. Shift: straight line."},
    {"\uE76D", "Stift", "Pen", Tool::Pen, "P", "Freihand zeichnen. Umschalt: gerade Linie.",
     "Draw freehand. Shift: straight line."},
    {"\uE8D2", "Text", "Text", Tool::Text, "T", "Klicken setzt ein Textfeld. Strg+Enter oder Esc beendet die Eingabe.",
     "Click to place a text box. Ctrl+Enter or Esc finishes typing."},
    {"\uE90A", "Hinweis", "Callout", Tool::Callout, "H",
     "Hinweis: an der Stelle drücken, auf die der Pfeil zeigen soll, und zur Box ziehen – dann tippen. Die Spitze "
     "lässt sich danach am Griff verschieben.",
     "Callout: press where the arrow should point and drag to the box – then type. Move the tip later by its "
     "handle."},
    {"\uE72A", "Pfeil", "Arrow", Tool::Arrow, "A", "Ziehen zeichnet einen Pfeil. Umschalt: in 15°-Schritten.",
     "Drag to draw an arrow. Shift: 15° steps."},
    {"\uE739", "Box", "Box", Tool::Rect, "R", "Ziehen zeichnet eine Box. Umschalt: Quadrat.",
     "Drag to draw a box. Shift: square."},
    {"\uEA3A", "Rund", "Round", Tool::Ellipse, "E", "Ziehen zeichnet eine runde Box. Umschalt: Kreis.",
     "Drag to draw a round box. Shift: circle."},
    {"\uE73B", "Überdecken", "Cover", Tool::Cover, "D", "Ziehen überdeckt einen Bereich deckend.",
     "Drag to cover an area."},
    {"\uEB42", "Weichzeichnen", "Blur", Tool::Blur, "B",
     "Ziehen zeichnet einen Bereich weich (z. B. für vertrauliche Daten).",
     "Drag to blur an area (e.g. for confidential data)."},
}};

// The tool's entry; an unknown value gets the first.
const ToolEntry& tool_entry(Tool tool);

// For the palette and the tool letters alike: ends a text edit, and a crop frame or selection the tool does not
// keep.
void choose_tool(App& app, Tool tool);
