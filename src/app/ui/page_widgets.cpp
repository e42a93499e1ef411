/*
 * Places labels, wrapped text, menu rows and horizontal rows into ImGui's vertical flow. Drawing
 * into the draw list does not move ImGui's cursor, so the label items are first laid out and
 * measured, then claim that size with an ImGui item and are painted over it. begin_flow_row opens
 * a Row at the cursor, the row's items take their places in it, and end_flow_row hands the area
 * back to the flow. A right-to-left row of fixed width needs the same width in both calls.
 */
#include "app/fonts.h"
#include "app/ui/page_widgets.h"

#include <imgui_internal.h>

#include <algorithm>

RichLabel styled_text(std::string_view text, FontFamily family, float size_pt, ImU32 color) {
    return RichLabel{{LabelRun{std::string(text), family, size_pt, color, 0, nullptr}}};
}

void centred_label_item(const RichLabel& label, float column_width) {
    const std::vector<DrawnRun> runs = layout_label(label);
    const ImVec2 size = label_size(runs);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // A label 80 wide in a column of 200 starts 60 to the right; one wider than the column starts
    // at its left edge and runs over on the right.
    const float x = start.x + std::max(0.0f, (column_width - size.x) * 0.5f);
    ImGui::SetCursorScreenPos(ImVec2(x, start.y));
    ImGui::Dummy(ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)));
    draw_label(ImGui::GetWindowDrawList(), runs, x, start.y + size.y * 0.5f);
}

void centred_wrapped_item(std::string_view text, float column_width, ImU32 color) {
    ImFont* font = ui_font(FontFamily::Proportional, LABEL_PT);
    if (!font) font = ImGui::GetFont();
    // Measured as text_label lays it out: in the font's baked size.
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (at < end) {
        const char* stop = font->CalcWordWrapPositionA(1.0f, at, end, column_width);
        if (stop == at) stop = at + 1;  // a word longer than the column still moves on
        std::string_view line(at, static_cast<size_t>(stop - at));
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        // The trailing blanks are cut by now: they would count in the width and pull the line off
        // centre.
        centred_label_item(text_label(line, color), column_width);
        at = stop;
        while (at < end && (*at == ' ' || *at == '\n')) ++at;
    }
}

void wrapped_text_item(std::string_view text, float wrap_width, ImU32 color) {
    ImGui::PushStyleColor(ImGuiCol_Text, color);
    // ImGui takes the wrap position as an x in the window, not as a width, so the cursor's x is
    // added.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap_width);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

void vertical_space(float height) {
    const ImVec2 at = ImGui::GetCursorPos();
    ImGui::SetCursorPos(ImVec2(at.x, at.y + height));
}

bool menu_row(const char* id, const RichLabel& content, bool enabled, std::string_view tooltip) {
    const std::vector<DrawnRun> runs = layout_label(content);
    const ImVec2 size = label_size(runs);
    const float height = std::max(size.y, ImGui::GetTextLineHeight());
    ImGui::BeginDisabled(!enabled);
    // The label's width goes to the popup's size, the highlight spans the row.
    const bool clicked = ImGui::Selectable(id, false, ImGuiSelectableFlags_SpanAvailWidth, ImVec2(size.x, height));
    const ImVec2 min = ImGui::GetItemRectMin();
    draw_label(ImGui::GetWindowDrawList(), runs, min.x, min.y + height * 0.5f);
    if (!tooltip.empty()) item_tooltip(tooltip);
    ImGui::EndDisabled();
    return clicked && enabled;
}

Row begin_flow_row(float height, bool right_to_left, float width) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float w = width >= 0 ? width : ImGui::GetContentRegionAvail().x;
    // A right-to-left row starts at its right edge: origin 100 with width 520 gives 620.
    return begin_row(ImVec2(right_to_left ? origin.x + w : origin.x, origin.y), height, ImGui::GetStyle().ItemSpacing.x,
                     right_to_left);
}

void end_flow_row(const Row& row, float width) {
    // Here start is the right edge, so 620 with width 520 leads back to 100; without a width, the
    // width the row has used is taken off instead.
    const float left = row.right_to_left ? row.start - (width >= 0 ? width : row_width(row)) : row.start;
    ImGui::SetCursorScreenPos(ImVec2(left, row.top));
    ImGui::Dummy(ImVec2(std::max(width >= 0 ? width : row_width(row), 1.0f), row.height));
}

void row_label(Row& row, const RichLabel& label) {
    const std::vector<DrawnRun> runs = layout_label(label);
    const ImVec2 size = label_size(runs);
    const ImVec2 at = row_place(row, size);
    draw_label(ImGui::GetWindowDrawList(), runs, at.x, at.y + size.y * 0.5f);
}

bool accent_text_button(Row& row, const char* id, std::string_view text, ImVec2 min_size_pt) {
    return rich_button(row, id, text_label(text, WHITE), ButtonLook{ACCENT, min_size_pt, true, false, {}});
}
