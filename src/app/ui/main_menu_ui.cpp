#include "app/ui/main_menu.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <system_error>

#include "app/fonts.h"
#include "app/ui/language_menu.h"
#include "app/ui/page_widgets.h"
#include "app/ui/panels.h"
#include "history/history.h"
#include "settings/hotkey_names.h"
#include "settings/ui_lang.h"

namespace {

constexpr float MENU_MIN_WIDTH_PT = 260;

// Copy and "Save as" both need an open image: they share one enable condition and are dimmed together.
bool image_submenu(bool image_open, const App& app, std::optional<MenuAction>& chosen) {
    ImGui::BeginDisabled(!image_open);
    for (const MenuRow& row : MENU_ROWS) {
        // Finds Copy and SaveAs by their condition, while main_menu skips them by name. A further
        // ImageOpen row would be drawn in both places unless one of the two tests is changed with
        // it.
        if (row.enable != MenuEnable::ImageOpen || row.action == MenuAction::PasteAsItem) continue;
        const std::string text = menu_row_text(row, app.settings);
        const std::string id = "##menu-" + std::to_string(static_cast<int>(row.action));
        if (menu_row(id.c_str(), icon_label(row.icon, text, TEXT_COLOR), image_open)) chosen = row.action;
    }
    ImGui::EndDisabled();
    return true;
}

}  // namespace

std::optional<MenuAction> main_menu(App& app, AppContext& ctx) {
    std::optional<MenuAction> chosen;
    ImGui::Dummy(ImVec2(pt(MENU_MIN_WIDTH_PT) - 2 * ImGui::GetStyle().WindowPadding.x, 0));
    for (const MenuRow& row : MENU_ROWS) {
        if (row.action == MenuAction::Copy) image_submenu(app.document.has_value(), app, chosen);
        if (row.action == MenuAction::Copy || row.action == MenuAction::SaveAs) continue;
        const std::string text = menu_row_text(row, app.settings);
        const RichLabel content = icon_label(row.icon, text, TEXT_COLOR);
        const std::string id = "##menu-" + std::to_string(static_cast<int>(row.action));
        if (row.action == MenuAction::Language) {
            // The submenu's own label is empty: the rich content is drawn over its row, in this window's list
            // (once the submenu is open, the current window is the submenu's).
            ImDrawList* draw = ImGui::GetWindowDrawList();
            const ImVec2 at = ImGui::GetCursorScreenPos();
            const float height = ImGui::GetTextLineHeight();
            const bool open = ImGui::BeginMenu(id.c_str());
            draw_label(draw, layout_label(content), at.x, at.y + height * 0.5f);
            if (open) {
                language_menu(app, ctx);
                // The topmost menu first: Escape closes only this submenu and reaches nothing else.
                if (take_key_press(ctx, VK_ESC)) ImGui::ClosePopupToLevel(GImGui->BeginPopupStack.Size - 1, true);
                ImGui::EndMenu();
            }
        } else {
            const std::string_view tooltip = tr(row.tooltip_german, row.tooltip_english);
            if (menu_row(id.c_str(), content, menu_row_enabled(row, app), tooltip)) chosen = row.action;
        }
        if (row.separator_after) ImGui::Separator();
    }
    return chosen;
}

void main_menu_popup(App& app, AppContext& ctx, bool button_clicked) {
    std::optional<MenuAction> chosen;
    if (begin_anchored_popup("main-menu", button_clicked)) {
        ImGui::PushFont(ui_font(FontFamily::Proportional, LABEL_PT));
        chosen = main_menu(app, ctx);
        ImGui::PopFont();
        // An open menu is what Escape closes before anything behind it (a selection, a drag) hears of it.
        if (chosen || take_key_press(ctx, VK_ESC)) ImGui::CloseCurrentPopup();
        end_anchored_popup();
    }
    if (chosen) run_menu_action(app, ctx, *chosen);
}
