/*
 * Fills the central panel: with an open document it hands over to the canvas, otherwise it draws
 * the welcome page. The page stacks logo, headline, capture buttons and notes from top to bottom
 * with explicit gaps between them. The buttons are drawn in rows whose length follows the width,
 * and a click found there starts its command once all rows are finished.
 */
#include "app/ui/welcome.h"

#include <imgui.h>

#include <algorithm>
#include <optional>

#include "app/canvas.h"
#include "app/commands.h"
#include "app/fonts.h"
#include "app/ui/page_widgets.h"
#include "app/ui/panels.h"
#include "app/window.h"
#include "settings/hotkey_names.h"
#include "settings/ui_lang.h"

namespace {

void welcome_buttons_ui(App& app, AppContext& ctx, float row_width) {
    const size_t per_row = welcome_buttons_per_row(row_width);
    std::optional<size_t> clicked;
    // per_row is 4, 2 or 1, so the rows hold buttons 0–3, or 0–1 and 2–3, or one each. It must not
    // be 0, or the loop would never advance.
    for (size_t first = 0; first < 4; first += per_row) {
        if (first > 0) vertical_space(pt(6));
        Row row = begin_flow_row(pt(46), false, row_width);
        row_space(row, pt(welcome_row_indent(row_width, per_row)));
        for (size_t i = first; i < std::min<size_t>(first + per_row, 4); ++i) {
            const WelcomeButton& button = WELCOME_BUTTONS[i];
            const std::string id = "welcome-" + std::to_string(i);
            const std::string_view text = tr(button.german, button.english);
            // Comes on top of the row's own spacing, which row_place puts before every item but
            // the first.
            if (i > first) row_space(row, pt(6));
            if (button.accent) {
                if (accent_button(row, id.c_str(), button.icon, text, {200, 46}, {})) clicked = i;
                continue;
            }
            // rich_button draws a frame only where FrameBorderSize is above 0. The accent button
            // has already left through continue, so each push here meets its pop.
            ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
            ImGui::PushStyleColor(ImGuiCol_Border, BORDER_COLOR);
            if (rich_button(row, id.c_str(), icon_label(button.icon, text, TEXT_COLOR),
                            ButtonLook{WHITE, {200, 46}, true, false, {}}))
                clicked = i;
            ImGui::PopStyleColor();
            ImGui::PopStyleVar();
        }
        end_flow_row(row, row_width);
    }
    // Acting only now keeps a capture or a file dialog from starting between the begin and the end
    // of a row.
    if (!clicked) return;
    switch (*clicked) {
        case 0: start_capture(app, ctx, TrayCommand::Screenshot); break;
        case 1: start_capture(app, ctx, TrayCommand::Scrolling); break;
        case 2: start_capture(app, ctx, TrayCommand::ToggleVideo); break;
        default: open_image_dialog(app, ctx); break;
    }
}

void welcome_page_ui(App& app, AppContext& ctx, float width, float height) {
    // With no vertical item spacing ImGui adds no gaps of its own, and the explicit spaces below
    // set the distances. The horizontal spacing stays as it was.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
    vertical_space(pt(welcome_top_space(height)));
    // Without a logo its space is left out as well, and the texts move up.
    if (app.logo && *app.logo) {
        const float side = pt(112);
        const ImVec2 at = ImGui::GetCursorPos();
        ImGui::SetCursorPos(ImVec2(at.x + (width - side) / 2, at.y));
        ImGui::Image(app.logo->get(), ImVec2(side, side));
    }
    vertical_space(pt(10));
    centred_label_item(styled_text("Lumiwren", FontFamily::Strong, 30, TEXT_COLOR), width);
    centred_label_item(
        styled_text(tr("Bildschirm aufnehmen, markieren und teilen.", "Capture, annotate and share your screen."),
                    FontFamily::Proportional, 15, MUTED_TEXT),
        width);
    vertical_space(pt(22));
    welcome_buttons_ui(app, ctx, width);
    vertical_space(pt(14));
    centred_label_item(styled_text(welcome_shortcut_line(app.settings), FontFamily::Proportional, 12.5f, MUTED_TEXT),
                       width);
    centred_label_item(styled_text(tr("Lumiwren läuft im Hintergrund weiter, wenn du dieses Fenster schließt.",
                                      "Lumiwren keeps running in the background when you close this window."),
                                   FontFamily::Proportional, 12.5f, MUTED_TEXT),
                       width);
    ImGui::PopStyleVar();
}

}  // namespace

void central_panel_ui(App& app, AppContext& ctx) {
    if (app.document) {
        canvas_ui(app, ctx);
        return;
    }
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    welcome_page_ui(app, ctx, avail.x, avail.y);
}
