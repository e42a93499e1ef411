#include "app/colors.h"
#include "app/ui/history_strip.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>

#include "app/fonts.h"
#include "app/key_codes.h"
#include "app/ui/page_widgets.h"
#include "app/ui/panels.h"
#include "history/history.h"
#include "history/thumbnail.h"
#include "base/ui_lang.h"

namespace {

constexpr ImU32 SHADOW = IM_COL32(0, 0, 0, 30);
constexpr float CELL_GAP_PT = 10;
constexpr float DATE_PT = 11.5f;
constexpr float STRIP_SCROLLBAR_PT = 4;
constexpr float BACKDROP_GROW_PT = 4;

// Values common to the cells of one frame; the budget goes down as history_strip_item loads
// thumbnails.
struct StripFrame {
    std::optional<HistoryId> open_id;
    unsigned budget = THUMBNAIL_LOADS_PER_FRAME;
    ThumbnailSource source;
};

void history_item_menu(const HistoryId& id, HistoryStripActions& actions) {
    // Gives the menu a width of at least 200 pt, the padding on both sides included.
    ImGui::Dummy(ImVec2(pt(200) - 2 * ImGui::GetStyle().WindowPadding.x, 0));
    for (const StripMenuRow& row : STRIP_MENU_ROWS) {
        if (row.separator_before) ImGui::Separator();
        const std::string item_id = std::string("##strip-") + std::string(row.english);
        if (menu_row(item_id.c_str(),
                     icon_label(row.icon, tr(row.german, row.english), row.danger ? DELETE_RED : TEXT_COLOR), true))
            actions.*row.field = id;
    }
}

void history_strip_item(const HistoryId& id, StripFrame& frame, App& app, AppContext& ctx,
                        HistoryStripActions& actions) {
    const ImVec2 size = pt(STRIP_CELL_W_PT, STRIP_CELL_H_PT);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + size.x, min.y + size.y);
    ImGui::PushID(id.c_str());
    const bool clicked = ImGui::InvisibleButton("cell", size);
    if (!ImGui::IsRectVisible(min, max)) {
        ImGui::PopID();
        return;
    }
    const bool hovered = ImGui::IsItemHovered();
    const bool is_open = frame.open_id == id;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 area_max(min.x + pt(STRIP_CELL_W_PT), min.y + pt(STRIP_IMAGE_H_PT));
    const ImVec2 grow = pt(BACKDROP_GROW_PT, BACKDROP_GROW_PT);
    if (is_open || hovered)
        draw->AddRectFilled(ImVec2(min.x - grow.x, min.y - grow.y), ImVec2(area_max.x + grow.x, area_max.y + grow.y),
                            is_open ? ACCENT : BORDER_COLOR, pt(7));

    const ThumbnailState state = visible_thumbnail(app, ctx, id, frame.budget, frame.source);
    const OwnedTexture* texture = nullptr;
    if (state == ThumbnailState::Ready) texture = &*app.thumbnails.at(id);
    if (texture && texture->width() > 0 && texture->height() > 0) {
        const FRect r = thumb_rect(0, 0, texture->width(), texture->height());
        const ImVec2 a(min.x + pt(r.min_x), min.y + pt(r.min_y)), b(min.x + pt(r.max_x), min.y + pt(r.max_y));
        const float drop = pt(1.5f);
        draw->AddRectFilled(ImVec2(a.x, a.y + drop), ImVec2(b.x, b.y + drop), SHADOW, pt(2));
        draw->AddImage(texture->get(), a, b);
    } else {
        draw->AddRectFilled(ImVec2(min.x + pt(6), min.y + pt(6)), ImVec2(area_max.x - pt(6), area_max.y - pt(6)), WHITE,
                            pt(3));
    }

    const std::string date = format_history_date(id);
    ImFont* font = ui_font(FontFamily::Proportional, DATE_PT);
    if (!font) font = ImGui::GetFont();
    const ImVec2 text = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, date.c_str());
    const ImVec2 centre(min.x + size.x / 2, min.y + pt(STRIP_CELL_H_PT - 7));
    draw->AddText(font, font->FontSize, ImVec2(std::round(centre.x - text.x / 2), std::round(centre.y - text.y / 2)),
                  is_open ? ACCENT_TEXT : MUTED_TEXT, date.c_str());

    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (clicked) actions.open = id;
    if (ImGui::BeginPopupContextItem("menu")) {
        history_item_menu(id, actions);
        // As the main menu: Escape closes the open menu and reaches nothing behind it (the selection stays).
        if (take_key_press(ctx, vk::ESCAPE)) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    ImGui::PopID();
}

}  // namespace

void history_strip_ui(App& app, AppContext& ctx, HistoryStripActions& actions) {
    if (app.history_ids.empty()) {
        const RichLabel text = styled_text(strip_empty_text(), FontFamily::Proportional, LABEL_PT, MUTED_TEXT);
        const std::vector<DrawnRun> runs = layout_label(text);
        const ImVec2 size = label_size(runs);
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ImVec2(std::max(avail.x, 1.0f), std::max(avail.y, 1.0f)));
        draw_label(ImGui::GetWindowDrawList(), runs, at.x + (avail.x - size.x) / 2, at.y + avail.y / 2);
        return;
    }
    StripFrame frame;
    if (app.document) frame.open_id = app.document->history_id;
    frame.source = history_thumbnail_source();
    // The copy keeps this frame's cells stable whatever the actions do to the list.
    const std::vector<HistoryId> ids = app.history_ids;

    // The scroll area reaches 4 pt into the panel's margins, so the backdrop around a cell is not cut at its edge;
    // its padding puts the cells back where the margins say. No vertical range at all: it scrolls sideways only,
    // its bar shown while the cells overflow, thin enough to lie below the cells.
    const float reach = pt(BACKDROP_GROW_PT);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    ImGui::SetCursorScreenPos(ImVec2(at.x - reach, at.y - reach));
    ImGui::SetNextWindowContentSize(ImVec2(0, 1));
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, pt(STRIP_SCROLLBAR_PT));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(reach, reach));
    ImGui::BeginChild("##recent-strip", ImVec2(avail.x + 2 * reach, avail.y + 2 * reach), false,
                      ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_AlwaysUseWindowPadding);
    // Only the area itself: its menus keep the style's padding and bars.
    ImGui::PopStyleVar(2);
    // A row that scrolls only sideways takes the plain wheel sideways too: the toolkit would hand it to the panel,
    // which cannot scroll, and leave only the thin bar. Shift+wheel the toolkit turns sideways itself. The step is
    // the toolkit's own for the plain wheel.
    const ImGuiIO& io = ImGui::GetIO();
    if (io.MouseWheel != 0 && !io.KeyShift && !io.KeyCtrl && ImGui::IsWindowHovered()) {
        const float step = std::floor(std::min(5 * ImGui::GetFontSize(), ImGui::GetWindowWidth() * 0.67f));
        ImGui::SetScrollX(ImGui::GetScrollX() - io.MouseWheel * step);
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) ImGui::SameLine(0, pt(CELL_GAP_PT));
        history_strip_item(ids[i], frame, app, ctx, actions);
    }
    ImGui::EndChild();
}

void history_strip_ui(App& app, AppContext& ctx) {
    HistoryStripActions actions;
    history_strip_ui(app, ctx, actions);
    run_strip_actions(app, ctx, actions);
}
