/*
 * Draws the bar as two rows over the same strip: one grows leftwards from the right edge with the
 * buttons and the status text, the other rightwards from the left edge with the status line. The
 * buttons come first because their measured width decides what the texts may take. All text widths
 * are then measured and shared out by allot_bottom_widths before any text is placed. Button clicks
 * change the app's zoom or strip setting at once, in the middle of the drawing.
 */
#include "app/ui/bottom_bar.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/documents.h"
#include "app/fonts.h"
#include "app/ui/page_widgets.h"
#include "settings/hotkey_names.h"
#include "settings/ui_lang.h"

namespace {

// The same 22 points as the height of the bar's buttons.
constexpr float BAR_ROW_PT = 22;

float text_width(const RichLabel& label) { return label_size(layout_label(label)).x; }

// The text cut to the width with an ellipsis, measured in the label's own font.
std::string cut_to(std::string_view text, float size_pt, float width) {
    // Falls back to ImGui's current font when ui_font has none to give.
    ImFont* font = ui_font(FontFamily::Proportional, size_pt);
    return ellipsize_in(text, width, font ? font : ImGui::GetFont());
}

// The row runs right to left, so the first button added stands rightmost. The tighter spacing
// holds only within the group; the row's own is put back before returning, since the caller
// measures with it.
void zoom_group(Row& row, App& app) {
    const float spacing = row.spacing;
    row.spacing = pt(2);
    if (rich_button(row, "zoom-in", icon_label("\uE8A3", "", TEXT_COLOR),
                    ButtonLook{std::nullopt, {26, 22}, true, false, tr("Vergrößern (Strg++)", "Zoom in (Ctrl++)")}))
        set_zoom_at(app, app.zoom * 1.25f, std::nullopt);
    if (rich_button(
            row, "zoom-actual", styled_text(zoom_label(app.zoom), FontFamily::Proportional, 12.5f, TEXT_COLOR),
            ButtonLook{std::nullopt, {56, 22}, true, false, tr("Originalgröße (Strg+1)", "Actual size (Ctrl+1)")}))
        set_zoom_at(app, 1.0f, std::nullopt);
    if (rich_button(row, "zoom-out", icon_label("\uE71F", "", TEXT_COLOR),
                    ButtonLook{std::nullopt, {26, 22}, true, false, tr("Verkleinern (Strg+-)", "Zoom out (Ctrl+-)")}))
        set_zoom_at(app, app.zoom / 1.25f, std::nullopt);
    if (rich_button(row, "fit", icon_label("\uE9A6", tr("Einpassen", "Fit"), TEXT_COLOR),
                    ButtonLook{std::nullopt,
                               {0, 22},
                               true,
                               app.fit_request,
                               tr("An Fenster anpassen (Strg+0)", "Fit to window (Ctrl+0)")}))
        fit_to_window(app);
    row.spacing = spacing;
    row_space(row, pt(8));
}

void bottom_bar(App& app, float left, float right, float top, float height) {
    Row row = begin_row(ImVec2(right, top), height, ImGui::GetStyle().ItemSpacing.x, true);
    if (app.document) zoom_group(row, app);
    // Read before the button, so icon and tooltip agree within a frame; a click shows in them from
    // the next one.
    const bool shown = !app.settings.hide_recent;
    if (rich_button(row, "strip-toggle", icon_label(shown ? "\uE70D" : "\uE70E", "", TEXT_COLOR),
                    ButtonLook{std::nullopt,
                               {26, 22},
                               true,
                               false,
                               shown ? tr("Letzte Screenshots ausblenden", "Hide recent screenshots")
                                     : tr("Letzte Screenshots einblenden", "Show recent screenshots")}))
        app.settings.hide_recent = !app.settings.hide_recent;

    // Null without a document, which the rest of the function takes as the sign to show the
    // shortcuts instead.
    const Document* doc = app.document ? &*app.document : nullptr;
    const std::string size_text = doc && doc->image ? size_label(doc->image->width, doc->image->height) : "";
    const std::string_view hint = doc ? tool_hint(app.tool) : std::string_view();
    BottomBarNeeds needs;
    needs.available = right - left;
    // Taken while the row holds only the buttons: once the status label is added, row_width would
    // count that too.
    needs.right_group = row_width(row);
    needs.spacing = row.spacing;
    needs.status =
        app.status.empty() ? 0 : text_width(styled_text(app.status, FontFamily::Proportional, 12, MUTED_TEXT));
    const RichLabel title =
        doc ? styled_text(document_title(*doc), FontFamily::Proportional, 12.5f, TEXT_COLOR) : RichLabel{};
    if (doc) {
        // At least 1, because allot_bottom_widths reads a title of 0 as no document and would give
        // the hint nothing.
        needs.title = std::max(text_width(title), 1.0f);
        needs.size = text_width(styled_text(size_text, FontFamily::Proportional, 12, MUTED_TEXT));
        // Must equal the row_space before the hint below, or the hint is cut to a width that does
        // not match its place.
        needs.gap = pt(10);
        needs.hint = text_width(styled_text(hint, FontFamily::Proportional, 12, MUTED_TEXT));
    }
    const BottomBarWidths widths = allot_bottom_widths(needs);
    if (!app.status.empty() && widths.status > 0)
        row_label(row, styled_text(cut_to(app.status, 12, widths.status), FontFamily::Proportional, 12, MUTED_TEXT));

    // Uses the right row's spacing, the one the widths were worked out with.
    Row line = begin_row(ImVec2(left, top), height, row.spacing);
    if (!doc) {
        // Here row_width includes the status label if one was drawn, so the shortcuts end before
        // it.
        const float room = std::max(0.0f, right - left - row_width(row) - row.spacing);
        row_label(line, styled_text(cut_to(status_shortcut_line(app.settings), 12, room), FontFamily::Proportional, 12,
                                    MUTED_TEXT));
        return;
    }
    row_label(line, title);
    row_label(line, styled_text(size_text, FontFamily::Proportional, 12, MUTED_TEXT));
    row_space(line, pt(10));
    // A width of 0 drops the hint altogether.
    if (widths.hint > 0)
        row_label(line, styled_text(cut_to(hint, 12, widths.hint), FontFamily::Proportional, 12, MUTED_TEXT));
}

}  // namespace

void bottom_panel_ui(App& app, AppContext&) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
    const float height = pt(BAR_ROW_PT);
    ImGui::PushID("bottom-bar");
    bottom_bar(app, origin.x, origin.x + width, origin.y, height);
    ImGui::PopID();
    // The rows place their widgets freely, so the cursor goes back to the origin and one item of
    // the bar's full size tells the panel's layout how much room it took.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(std::max(width, 1.0f), height));
}
