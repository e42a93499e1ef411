#pragma once
// The last part of the top bar: the framed tool palette, then the options inline or, at the narrowest step,
// behind the "Colour and size" button.
#include <cstdint>

#include "app/app.h"
#include "app/ui/widgets.h"

// The last step leaves out the Screenshot button too (the menu and the hotkey still start one): with an item
// selected the toolbar grows, and at the window's minimum width the "Colour and size" button would be cut off.
inline constexpr uint8_t LAYOUT_STEP_COUNT = 6;

// What a layout step of the top bar shows (0 is the widest).
struct StepLayout {
    bool capture_labels = false;  // labels on Screenshot, Scrolling, Video, Copy and Save
    bool capture_extras = false;  // Scrolling, Video, Copy and Save at all
    bool tool_labels = false;
    bool wide_options = false;  // the slider rows include their slider
    bool options_popup = false;
    bool screenshot_button = true;
};
StepLayout step_layout(uint8_t step);

void tools_and_options_ui(Row& row, bool enabled, App& app, AppContext& ctx, bool show_labels, uint8_t step);
