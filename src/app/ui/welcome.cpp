#include "app/ui/welcome.h"

#include <algorithm>
#include <optional>

#include "settings/hotkey_names.h"
#include "base/ui_lang.h"

const WelcomeButton WELCOME_BUTTONS[4] = {
    {"\uE722", "Screenshot", "Screenshot", true, Command::Screenshot},
    {"\uE8CB", "Scrolling-Screenshot", "Scrolling screenshot", false, Command::Scrolling},
    {"\uE714", "Video aufnehmen", "Record video", false, Command::Video},
    {"\uE8E5", "Bild öffnen", "Open image", false, Command::OpenImage},
};

float welcome_top_space(float panel_height_pt) { return std::max(0.16f * panel_height_pt, 24.0f); }

float welcome_row_indent(float row_width_pt) { return std::max(0.0f, (row_width_pt - WELCOME_ROW_WIDTH_PT) / 2); }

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
