#include "app/ui/dialogs.h"

#include <imgui.h>

#include <algorithm>

#include "app/fonts.h"
#include "app/ui/page_widgets.h"
#include "app/ui/panels.h"
#include "app/ui/settings_page.h"
#include "settings/ui_lang.h"

namespace {

constexpr float ABOUT_WIDTH_PT = 360;
constexpr float ERROR_WIDTH_PT = 440;

void about_panel(const std::optional<OwnedTexture>& logo, AppContext& ctx, bool& close) {
    const float width = pt(ABOUT_WIDTH_PT);
    ImGui::Dummy(ImVec2(width, 0));
    if (logo && *logo) {
        const float side = pt(84);
        const ImVec2 at = ImGui::GetCursorPos();
        ImGui::SetCursorPos(ImVec2(at.x + (width - side) / 2, at.y));
        ImGui::Image(logo->get(), ImVec2(side, side));
    }
    centred_label_item(styled_text("Lumiwren", FontFamily::Strong, 22, TEXT_COLOR), width);
    centred_label_item(text_label(VERSION_TEXT, MUTED_TEXT), width);
    vertical_space(pt(6));
    // Wrapped within the fixed width: a tagline longer than it (German) must not widen the dialog.
    centred_wrapped_item(about_tagline(), width, TEXT_COLOR);
    vertical_space(pt(10));
    const float button = pt(80);
    Row row = begin_flow_row(pt(30), false, width);
    row_space(row, (width - button) / 2);
    const bool ok = accent_text_button(row, "about-ok", "OK", {80, 30});
    end_flow_row(row, width);
    // Enter is not the About dialog's key: it stays for whatever lies behind.
    const bool escape = take_key_press(ctx, VK_ESC);
    if (dialog_closes(DialogKind::About, ok, false, escape)) close = true;
}

void ok_button(AppContext& ctx, float column_width, bool& close) {
    Row row = begin_flow_row(pt(30), true, column_width);
    const bool ok = accent_text_button(row, "error-ok", "OK", {80, 30});
    end_flow_row(row, column_width);
    const bool enter = take_key_press(ctx, VK_ENTER);
    const bool escape = take_key_press(ctx, VK_ESC);
    if (dialog_closes(DialogKind::Error, ok, enter, escape)) close = true;
}

void error_panel_ui(const std::string& message, AppContext& ctx, bool& close) {
    const float limit = pt(ERROR_WIDTH_PT);
    const std::vector<DrawnRun> title = layout_label(heading_text(error_title()));
    // Measured with wrapping at the limit, so a long message reports about that width at most and
    // a short one its own.
    const float message_width = ImGui::CalcTextSize(message.data(), message.data() + message.size(), false, limit).x;
    // The column is as wide as its widest part, within the limit: at a scale of 1, a title of 200
    // and a message of 300 give 300, and nothing goes beyond 440.
    const float column = std::min(limit, std::max({label_size(title).x, message_width, pt(80)}));
    label_item(heading_text(error_title()));
    vertical_space(pt(6));
    wrapped_text_item(message, column, TEXT_COLOR);
    vertical_space(pt(12));
    ok_button(ctx, column, close);
}

// A dialog holds the keyboard: what it does not use reaches nothing behind it either (Delete behind About deletes
// no item). The driver hands keys only to the dialog on top.
void take_remaining_keys(AppContext& ctx) {
    ctx.input.key_presses.clear();
    ctx.input.edit_commands.clear();
}

}  // namespace

// The contents give their own vertical spaces; between items only the style's own spacing.
void error_modal_content(App&, AppContext& ctx, const std::string& message, bool& close) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, 4));
    error_panel_ui(message, ctx, close);
    ImGui::PopStyleVar();
    // Comes after the panel, which would otherwise find its Enter and Escape already cleared.
    take_remaining_keys(ctx);
}

void about_modal_content(App& app, AppContext& ctx, bool& close) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, 4));
    about_panel(app.logo, ctx, close);
    ImGui::PopStyleVar();
    take_remaining_keys(ctx);
}

void settings_modal_content(App& app, AppContext& ctx, bool& close) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, 4));
    settings_page_ui(app, ctx, close);
    ImGui::PopStyleVar();
}
