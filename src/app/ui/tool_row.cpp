/*
 * Draws the tool palette and the options of the tool in use as the last part of the top bar. The
 * layout step decides the form: up to step 3 the options follow the palette in the row, from step
 * 4 they move into a drop-down behind one button. Both forms go through the same options_bar_ui,
 * with app.wide_options set beforehand.
 */
#include "app/ui/tool_row.h"

#include "app/key_codes.h"
#include "app/ui/options_bar.h"
#include "app/ui/panels.h"
#include "app/ui/tool_palette.h"
#include "base/ui_lang.h"

namespace {

constexpr ImU32 PALETTE_GROUP_FILL = IM_COL32(232, 234, 238, 255);

// The palette in its rounded grey group: 3 pt inside on every side.
void palette_group(Row& row, App& app, AppContext& ctx, bool show_labels) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The background is drawn after the buttons have been measured, below them.
    draw->ChannelsSplit(2);
    draw->ChannelsSetCurrent(1);
    const float margin = pt(3);
    // The same gap that row_place adds further down, worked out early because the buttons are
    // drawn before the group takes its place in the row. It must be read before row_place, which
    // clears pending_space.
    const float left = row.cursor + (row.empty ? 0.0f : row.spacing) + row.pending_space;
    Row inner = begin_row(ImVec2(left + margin, row.top + margin), row.height - 2 * margin, row.spacing);
    inner.height = pt(26);
    inner.top = row.top + (row.height - inner.height) * 0.5f;
    tool_palette_ui(inner, app, ctx, show_labels);
    // Buttons of 26 pt and two margins of 3 pt make a 32 pt group; in a 30 pt row it reaches 1 pt
    // beyond the top and the bottom.
    const ImVec2 size(row_width(inner) + 2 * margin, inner.height + 2 * margin);
    const ImVec2 at = row_place(row, size);
    draw->ChannelsSetCurrent(0);
    draw->AddRectFilled(at, ImVec2(at.x + size.x, at.y + size.y), ImGui::GetColorU32(PALETTE_GROUP_FILL), pt(8));
    draw->ChannelsMerge();
}

}  // namespace

// Each step gives up a little more: 1 the labels, 2 the sliders, 3 the extra capture buttons, 4
// the inline options, 5 the Screenshot button. The sliders return from step 4 on, where the
// options sit in the drop-down.
StepLayout step_layout(uint8_t step) {
    return StepLayout{
        .capture_labels = step == 0,
        .capture_extras = step < 3,
        .tool_labels = step == 0,
        .wide_options = step < 2 || step >= 4,
        .options_popup = step >= 4,
        .screenshot_button = step < 5,
    };
}

void tools_and_options_ui(Row& row, bool enabled, App& app, AppContext& ctx, bool show_labels, uint8_t step) {
    settle_option_drag(app, ImGui::IsAnyMouseDown());
    ImGui::BeginDisabled(!enabled);
    palette_group(row, app, ctx, show_labels);
    const StepLayout layout = step_layout(step);
    if (!layout.options_popup) {
        app.wide_options = layout.wide_options;
        options_bar_ui(row, app, ctx);
    } else if (options_tool(app)) {
        add_separator(row);
        app.wide_options = true;
        const std::string_view text = tr("Farbe und Größe", "Colour and size");
        const bool clicked = icon_button(row, "colour-and-size", "\uE712", text, true);
        // Has to follow icon_button directly, since the popup is placed under the last item drawn.
        if (begin_anchored_popup("colour-and-size-popup", clicked)) {
            const ImVec2 origin = ImGui::GetCursorScreenPos();
            Row popup_row = begin_row(origin, pt(ROW_HEIGHT_PT), ImGui::GetStyle().ItemSpacing.x);
            options_bar_ui(popup_row, app, ctx);
            // Tell the popup how much room the hand-placed row took.
            ImGui::SetCursorScreenPos(origin);
            ImGui::Dummy(ImVec2(row_width(popup_row), popup_row.height));
            // As the main menu: Escape closes the drop-down and leaves the selection whose options it shows.
            if (take_key_press(ctx, vk::ESCAPE)) ImGui::CloseCurrentPopup();
            end_anchored_popup();
        }
    }
    ImGui::EndDisabled();
}
