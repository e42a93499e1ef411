/*
 * Builds the bar's texts and divides its width by plain arithmetic, drawing nothing. The drawing
 * code measures the natural widths, passes them to allot_bottom_widths and cuts its texts to the
 * widths that come back. The labels and the hint are made from the arguments and the current
 * language at each call, so nothing has to be refreshed when the zoom, the shortcuts or the
 * language change.
 */
#include "app/ui/bottom_bar.h"

#include <algorithm>
#include <cmath>

#include "settings/hotkey_names.h"
#include "settings/ui_lang.h"

// The rows stand in the order of the Tool values, because tool_hint uses the value as the index. A
// missing row would still compile and leave an empty hint at the end.
const std::array<ToolHint, TOOL_COUNT> TOOL_HINTS = {{
    {"Klicken wählt, Ziehen verschiebt, Entf löscht. Eingefügte Bilder: Ecken ändern die Größe, Kantenmitten "
     "schneiden zu.",
     "Click selects, drag moves, Del deletes. Pasted images: corners resize, edge centres crop."},
    {"Ziehen markiert farbig. Umschalt: gerade Linie.", "Drag to highlight. Shift: straight line."},
    {"Freihand zeichnen. Umschalt: gerade Linie.", "Draw freehand. Shift: straight line."},
    {"Rahmen an den Griffen anpassen oder neu aufziehen. Enter oder Doppelklick schneidet zu, Esc setzt zurück.",
     "Adjust the frame by its handles or drag a new one. Enter or double-click crops, Esc resets."},
    {"Klicken setzt ein Textfeld. Strg+Enter oder Esc beendet die Eingabe.",
     "Click to place a text box. Ctrl+Enter or Esc finishes typing."},
    {"Hinweis: an der Stelle drücken, auf die der Pfeil zeigen soll, und zur Box ziehen – dann tippen. Die Spitze "
     "lässt sich danach am Griff verschieben.",
     "Callout: press where the arrow should point and drag to the box – then type. Move the tip later by its "
     "handle."},
    {"Ziehen zeichnet einen Pfeil. Umschalt: in 15°-Schritten.", "Drag to draw an arrow. Shift: 15° steps."},
    {"Ziehen zeichnet eine Box. Umschalt: Quadrat.", "Drag to draw a box. Shift: square."},
    {"Ziehen zeichnet eine runde Box. Umschalt: Kreis.", "Drag to draw a round box. Shift: circle."},
    {"Ziehen überdeckt einen Bereich deckend.", "Drag to cover an area."},
    {"Ziehen zeichnet einen Bereich weich (z. B. für vertrauliche Daten).",
     "Drag to blur an area (e.g. for confidential data)."},
}};

std::string_view tool_hint(Tool tool) {
    const auto index = static_cast<size_t>(tool);
    // A value outside the table gives an empty hint; a negative one turns into a huge size_t and
    // is caught too.
    if (index >= TOOL_HINTS.size()) return {};
    return tr(TOOL_HINTS[index].german, TOOL_HINTS[index].english);
}

std::string zoom_label(float zoom) {
    // std::round is half away from zero: 12.5 % reads 13 %, not the even 12.
    const double percent = std::round(static_cast<double>(zoom) * 100.0);
    // The integer cast drops the decimals std::to_string would print for a double: 1.25 gives
    // 125.0, then 125.
    return std::to_string(static_cast<long long>(percent)) + " %";
}

std::string size_label(uint32_t width, uint32_t height) {
    return std::to_string(width) + " \u00D7 " + std::to_string(height) + " px";
}

std::string status_shortcut_line(const Settings& settings) {
    constexpr std::string_view dot = "   \u00B7   ";
    std::string line = "Screenshot: " + hotkey_display_name(settings.hotkey_capture);
    line.append(dot).append("Scrolling: ").append(hotkey_display_name(settings.hotkey_scroll));
    line.append(dot).append("Video: ").append(hotkey_display_name(settings.hotkey_video));
    return line;
}

BottomBarWidths allot_bottom_widths(const BottomBarNeeds& needs) {
    BottomBarWidths widths;
    // For example, 600 available with 200 for the right group leaves 400. At spacing 6 a status of
    // 100 takes 106, so 294 remain; title 80, size 70 and gap 10 make fixed 172, and the hint gets
    // at most 294 - 6 - 172 = 116.
    float left = std::max(0.0f, needs.available - needs.right_group);
    if (needs.status > 0) {
        widths.status = std::min(needs.status, std::max(0.0f, left - needs.spacing));
        left = std::max(0.0f, left - needs.spacing - widths.status);
    }
    if (needs.title > 0) {
        // Title and size keep their width even when that overflows; only the hint gives way.
        const float fixed = needs.title + needs.spacing + needs.size + needs.spacing + needs.gap;
        widths.hint = std::min(needs.hint, std::max(0.0f, left - needs.spacing - fixed));
    }
    return widths;
}
