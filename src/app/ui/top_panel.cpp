/*
 * Lays out the top panel in one row: the editor toolbar is drawn first from the right edge, and
 * the bar gets what is left. choose_step picks a layout from the widths kept in app.bar_widths,
 * top_bar_ui draws it, and store_bar_width records what it really took. A new or changed width
 * asks for another frame, so the layout settles over a few frames instead of being worked out
 * ahead.
 */
#include "app/ui/top_panel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/commands.h"
#include "app/fonts.h"
#include "app/ui/main_menu.h"
#include "app/ui/options_bar.h"
#include "app/ui/tool_row.h"
#include "app/ui/toolbar.h"
#include "app/window.h"
#include "settings/hotkey_names.h"
#include "settings/ui_lang.h"

namespace {

constexpr float TOOLBAR_GAP_PT = 12;

bool plain_button(Row& row, const char* id, std::string_view icon, std::string_view text, bool enabled,
                  std::string_view tooltip) {
    return rich_button(row, id, icon_label(icon, text, TEXT_COLOR),
                       ButtonLook{std::nullopt, {32, 30}, enabled, false, tooltip});
}

}  // namespace

std::string capture_tooltip(uint8_t slot, const Settings& settings) {
    const auto with_hotkey = [](std::string_view text, const Hotkey& hotkey) {
        return fill_template("{} ({})", {text, hotkey_display_name(hotkey)});
    };
    if (slot == 1) return with_hotkey(tr("Scrolling-Screenshot", "Scrolling screenshot"), settings.hotkey_scroll);
    if (slot == 2) return with_hotkey(tr("Video aufnehmen", "Record video"), settings.hotkey_video);
    return with_hotkey(tr("Neuer Screenshot", "New screenshot"), settings.hotkey_capture);
}

Tool bar_tool(const App& app) { return options_tool(app).value_or(Tool::Select); }

// An unknown step is returned so that it gets drawn and measured. With step 0 stored as 900 and
// step 1 as 700, a width of 800 gives step 1, and 600 gives step 2 until its width is known too.
// The last step is returned without a look at its width, as nothing narrower follows.
uint8_t choose_step(const std::map<std::pair<uint8_t, uint8_t>, float>& widths, Tool tool, float width_pt) {
    if (widths.empty()) return 0;
    for (uint8_t step = 0; step < LAYOUT_STEP_COUNT - 1; ++step) {
        const auto known = widths.find({step, static_cast<uint8_t>(tool)});
        if (known == widths.end() || width_pt >= known->second) return step;
    }
    return LAYOUT_STEP_COUNT - 1;
}

bool store_bar_width(std::map<std::pair<uint8_t, uint8_t>, float>& widths, uint8_t step, Tool tool, float used_pt) {
    const auto [place, added] = widths.try_emplace({step, static_cast<uint8_t>(tool)}, used_pt);
    if (added) return true;
    // try_emplace leaves a stored value alone, so the old width is still there to compare. A
    // change from 700 to 700.3 is stored without a repaint, one to 701 asks for it; the tolerance
    // keeps tiny differences from causing frame after frame.
    const bool changed = std::abs(place->second - used_pt) > 0.5f;
    place->second = used_pt;
    return changed;
}

void main_menu_button(Row& row, App& app, AppContext& ctx) {
    // White as the tint leaves the logo's own colours unchanged; without a loaded logo the menu
    // icon takes its place.
    RichLabel content = app.logo && *app.logo
                            ? RichLabel{{LabelRun{"", FontFamily::Proportional, 24, WHITE, 0, app.logo->get()}}}
                            : icon_label("\uE700", "", TEXT_COLOR);
    const bool clicked =
        rich_button(row, "menu", content, ButtonLook{std::nullopt, {36, 30}, true, false, tr("Menü", "Menu")});
    main_menu_popup(app, ctx, clicked);
}

void top_bar_ui(Row& row, App& app, AppContext& ctx, uint8_t step) {
    const StepLayout layout = step_layout(step);
    const bool labels = layout.capture_labels;
    // An empty view makes icon_label leave out the text run, so the button shrinks to its icon.
    const auto label = [labels](std::string_view text) { return labels ? text : std::string_view(); };
    const Settings& settings = app.settings;

    main_menu_button(row, app, ctx);
    if (layout.screenshot_button) {
        row_space(row, pt(2));
        if (accent_button(row, "screenshot", "\uE722", label("Screenshot"), {32, 30}, capture_tooltip(0, settings)))
            start_capture(app, ctx, TrayCommand::Screenshot);
    }
    if (layout.capture_extras) {
        if (plain_button(row, "scrolling", "\uE8CB", label("Scrolling"), true, capture_tooltip(1, settings)))
            start_capture(app, ctx, TrayCommand::Scrolling);
        if (plain_button(row, "video", "\uE714", label("Video"), true, capture_tooltip(2, settings)))
            start_capture(app, ctx, TrayCommand::ToggleVideo);
        add_separator(row);
        const bool open = app.document.has_value();
        if (plain_button(row, "copy", "\uE8C8", label(tr("Kopieren", "Copy")), open,
                         tr("Bild mit Anmerkungen in die Zwischenablage kopieren (Strg+C)",
                            "Copy image with annotations to the clipboard (Ctrl+C)")))
            copy_to_clipboard(app, ctx);
        if (plain_button(row, "save", "\uE74E", label(tr("Speichern", "Save")), open,
                         tr("Als Bild speichern (Strg+S)", "Save as image (Ctrl+S)")))
            save_image_as(app, ctx);
    }
    add_separator(row);
    tools_and_options_ui(row, app.document.has_value(), app, ctx, layout.tool_labels, step);
}

void top_panel_content(App& app, AppContext& ctx) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float x0 = origin.x;
    const float x1 = x0 + std::max(ImGui::GetContentRegionAvail().x, 0.0f);
    const float height = pt(ROW_HEIGHT_PT);
    const float spacing = ImGui::GetStyle().ItemSpacing.x;

    ImGui::PushID("top-panel");
    Row toolbar = begin_row(ImVec2(x1, origin.y), height, spacing, true);
    ImGui::PushID("toolbar");
    editor_toolbar(toolbar, app, ctx);
    ImGui::PopID();
    const float right = std::max(x1 - row_width(toolbar) - pt(TOOLBAR_GAP_PT), x0);

    // Read once, so the step is chosen and its width stored under the same key even if a click in
    // the bar changes the tool.
    const Tool tool = bar_tool(app);
    const uint8_t step = choose_step(app.bar_widths, tool, right - x0);
    // A bar too wide for its region is cut at its edge and never paints over the gap or the toolbar.
    const ImGuiStyle& style = ImGui::GetStyle();
    // Taller than the row by the window padding on both sides, because the palette's 32 pt group
    // sticks out of a 30 pt row.
    ImGui::PushClipRect(ImVec2(x0, origin.y - style.WindowPadding.y),
                        ImVec2(right, origin.y + height + style.WindowPadding.y), true);
    Row bar = begin_row(origin, height, spacing);
    ImGui::PushID("bar");
    top_bar_ui(bar, app, ctx, step);
    ImGui::PopID();
    ImGui::PopClipRect();
    if (store_bar_width(app.bar_widths, step, tool, row_width(bar))) ctx.repaint();
    ImGui::PopID();

    // Both rows were placed by hand, so the cursor goes back to the start and one item of the full
    // width reserves the space.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(x1 - x0, height));
}
