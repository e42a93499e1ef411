#pragma once
// The central panel: the canvas while an image is open, else the welcome page with the capture buttons, the
// shortcut line and the note that the program keeps running.
#include <string>
#include <string_view>

#include "app/app.h"

inline constexpr float WELCOME_ROW_WIDTH_PT = 836;  // four 200 pt buttons, three gaps of 6 + 6
inline constexpr float WELCOME_BUTTON_PT = 200, WELCOME_BUTTON_GAP_PT = 12;

// Space above the logo for a panel height: max(0.16 × H, 24).
float welcome_top_space(float panel_height_pt);
// How many of the four buttons one row holds: all four where 836 pt fit, else two rows of two (or one a row), so
// no button is cut off by a narrow window.
size_t welcome_buttons_per_row(float row_width_pt);
// Space before a row's first button so the row is centred: max(0, (W − the row's width) / 2); 836 for four.
float welcome_row_indent(float row_width_pt, size_t buttons = 4);
// "Print Screen for a screenshot  ·  Shift+Print Screen for a scrolling screenshot  ·  …".
std::string welcome_shortcut_line(const Settings& settings);

struct WelcomeButton {
    std::string_view icon;
    std::string_view german;
    std::string_view english;
    bool accent;
};
// The four buttons in order: screenshot, scrolling, video, open image.
extern const WelcomeButton WELCOME_BUTTONS[4];

void central_panel_ui(App& app, AppContext& ctx);
