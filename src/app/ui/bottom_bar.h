#pragma once
// The bottom bar: zoom controls and the strip toggle at the right, the transient status text, and the status line
// (the three shortcuts without an image; its title, size and the tool's hint with one).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/app.h"

// The chosen tool's hint in the UI language; empty for a value that is no tool.
std::string_view tool_hint(Tool tool);

// The zoom as a whole percentage, half away from zero: 1.25 → "125 %", 0.125 → "13 %".
std::string zoom_label(float zoom);
// "1920 × 1080 px".
std::string size_label(uint32_t width, uint32_t height);
// "Screenshot: Print Screen   ·   Scrolling: …   ·   Video: …" for the status line without an image.
std::string status_shortcut_line(const Settings& settings);

// How the bar's width is handed out, in points: the right group first, then the status text (which may take all
// that is left), then the status line, where the title and the size are never cut and the hint takes the rest.
struct BottomBarWidths {
    float status = 0;  // width given to the status text (0 when there is none)
    float hint = 0;    // width given to the hint
};
struct BottomBarNeeds {
    float available = 0;    // the bar's inner width
    float right_group = 0;  // zoom group and toggle, spacing included
    float spacing = 6;      // between neighbouring items
    float status = 0;       // natural width of the status text; 0: none
    float title = 0;        // natural widths of the status line's parts; title 0: no document
    float size = 0;
    float gap = 10;  // space before the hint
    float hint = 0;
};
BottomBarWidths allot_bottom_widths(const BottomBarNeeds& needs);

// The panel's content: a right-to-left row across the panel with bottom_bar in it.
void bottom_panel_ui(App& app, AppContext& ctx);
