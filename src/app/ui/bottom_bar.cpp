/*
 * Builds the bar's texts and shares out its width from the values passed in, drawing nothing: the
 * caller measures first, then cuts its labels to the widths returned.
 */
#include "app/ui/bottom_bar.h"

#include <algorithm>
#include <cmath>

#include "app/tools.h"
#include "settings/hotkey_names.h"
#include "base/ui_lang.h"

std::string_view tool_hint(Tool tool) {
    // tool_entry answers an unknown value with its first entry, so without this check the Select
    // hint would show.
    if (static_cast<size_t>(tool) >= TOOL_COUNT) return {};
    const ToolEntry& entry = tool_entry(tool);
    return tr(entry.hint_de, entry.hint_en);
}

std::string zoom_label(float zoom) {
    // std::round is half away from zero: 12.5 % reads 13 %, not the even 12.
    const double percent = std::round(static_cast<double>(zoom) * 100.0);
    // The integer cast keeps std::to_string from printing decimals.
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

// With 600 available, a right group of 200, spacing 6 and a status of 100, 294 remain; title 120,
// size 80 and gap 10 fix 222 with their spacings, so a hint of 300 gets 294 - 6 - 222 = 66.
BottomBarWidths allot_bottom_widths(const BottomBarNeeds& needs) {
    BottomBarWidths widths;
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
