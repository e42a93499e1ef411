/*
 * Works out the welcome page's measures and texts without drawing anything: how many buttons go in
 * a row, how far the row is indented, and the line of hotkeys.
 */
#include "app/ui/welcome.h"

#include <algorithm>
#include <optional>

#include "settings/hotkey_names.h"
#include "settings/ui_lang.h"

// The welcome page picks the action by the position in this array, so a new order must be matched
// in its switch.
const WelcomeButton WELCOME_BUTTONS[4] = {
    {"\uE722", "Screenshot", "Screenshot", true},
    {"\uE8CB", "Scrolling-Screenshot", "Scrolling screenshot", false},
    {"\uE714", "Video aufnehmen", "Record video", false},
    {"\uE8E5", "Bild öffnen", "Open image", false},
};

float welcome_top_space(float panel_height_pt) { return std::max(0.16f * panel_height_pt, 24.0f); }

namespace {

// buttons must be at least 1, since the unsigned buttons - 1 would wrap at 0. Four give 4 × 200 +
// 3 × 12 = 836, two give 412.
float buttons_width(size_t buttons) {
    return static_cast<float>(buttons) * WELCOME_BUTTON_PT + static_cast<float>(buttons - 1) * WELCOME_BUTTON_GAP_PT;
}

}  // namespace

// Never three in a row: 500 gives 2, 411 gives 1.
size_t welcome_buttons_per_row(float row_width_pt) {
    if (row_width_pt >= buttons_width(4)) return 4;
    return row_width_pt >= buttons_width(2) ? 2 : 1;
}

// A width of 1000 with four buttons gives (1000 − 836) / 2 = 82; a row wider than the space starts
// at 0.
float welcome_row_indent(float row_width_pt, size_t buttons) {
    return std::max(0.0f, (row_width_pt - buttons_width(std::max<size_t>(buttons, 1))) / 2);
}

std::string welcome_shortcut_line(const Settings& settings) {
    const std::pair<const Hotkey&, std::string_view> groups[] = {
        {settings.hotkey_capture, tr("für einen Screenshot", "for a screenshot")},
        {settings.hotkey_scroll, tr("für einen Scrolling-Screenshot", "for a scrolling screenshot")},
        {settings.hotkey_video, tr("für ein Video", "for a video")},
    };
    std::string line;
    for (const auto& [hotkey, phrase] : groups) {
        if (!line.empty()) line += "  \u00B7  ";
        line.append(hotkey_display_name(hotkey)).append(" ").append(phrase);
    }
    return line;
}
