// Plain stand-ins for the panels and dialogs until the main window's interface draws them.
#include <imgui.h>

#include <algorithm>

#include "app/canvas.h"
#include "app/fonts.h"
#include "app/ui/panels.h"
#include "app/ui/top_panel.h"
#include "settings/ui_lang.h"

namespace {

constexpr uint32_t VK_RETURN_KEY = 0x0D;
constexpr uint32_t VK_ESCAPE_KEY = 0x1B;

void text(std::string_view s) { ImGui::TextUnformatted(s.data(), s.data() + s.size()); }

// OK on the button, Enter or Escape.
void closing_button(AppContext& ctx, std::string_view label, bool& close) {
    const std::string id = std::string(label) + "##close";
    if (ImGui::Button(id.c_str(), ImVec2(96, 0))) close = true;
    if (take_key_press(ctx, VK_RETURN_KEY) || take_key_press(ctx, VK_ESCAPE_KEY)) close = true;
}

}  // namespace

bool take_key_press(AppContext& ctx, uint32_t vk) {
    auto& keys = ctx.input.key_presses;
    const auto found = std::find(keys.begin(), keys.end(), vk);
    if (found == keys.end()) return false;
    keys.erase(found);
    return true;
}

void top_panel_ui(App& app, AppContext& ctx) { top_panel_content(app, ctx); }

void bottom_panel_ui(App& app, AppContext&) { text(app.status.empty() ? std::string_view(" ") : app.status); }

void history_strip_ui(App& app, AppContext&) {
    for (const HistoryId& id : app.history_ids) {
        const auto thumb = app.thumbnails.find(id);
        if (thumb != app.thumbnails.end() && thumb->second && *thumb->second)
            ImGui::Image(thumb->second->get(), ImVec2(160, 90));
        else ImGui::Button(id.c_str(), ImVec2(160, 90));
        ImGui::SameLine();
    }
    ImGui::NewLine();
}

// The canvas while an image is open; the welcome page is not built yet.
void central_panel_ui(App& app, AppContext& ctx) {
    if (app.document && app.document->image) canvas_ui(app, ctx);
}

void error_modal_content(App&, AppContext& ctx, const std::string& message, bool& close) {
    ImGui::PushFont(ui_font(FontFamily::Strong, 20));
    text(tr("Das hat nicht geklappt", "That didn't work"));
    ImGui::PopFont();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 420);
    text(message);
    ImGui::PopTextWrapPos();
    closing_button(ctx, "OK", close);
}

void about_modal_content(App&, AppContext& ctx, bool& close) {
    ImGui::PushFont(ui_font(FontFamily::Strong, 20));
    text(tr("Über Lumiwren", "About Lumiwren"));
    ImGui::PopFont();
    closing_button(ctx, "OK", close);
}

void settings_modal_content(App&, AppContext& ctx, bool& close) {
    ImGui::PushFont(ui_font(FontFamily::Strong, 20));
    text(tr("Einstellungen", "Settings"));
    ImGui::PopFont();
    closing_button(ctx, tr("Fertig", "Done"), close);
}
