// Plain stand-ins for the panels and dialogs until the main window's interface draws them.
#include <imgui.h>

#include <algorithm>

#include "app/ui/panels.h"
#include "app/ui/top_panel.h"

bool take_key_press(AppContext& ctx, uint32_t vk) {
    auto& keys = ctx.input.key_presses;
    const auto found = std::find(keys.begin(), keys.end(), vk);
    if (found == keys.end()) return false;
    keys.erase(found);
    return true;
}

void top_panel_ui(App& app, AppContext& ctx) { top_panel_content(app, ctx); }

// The open image's tiles fitted into the area, so a capture is visible before the canvas exists.
void canvas_ui(App& app, AppContext&) {
    if (!app.document || !app.document->image) return;
    const ImVec2 origin = ImGui::GetWindowPos();
    const ImVec2 area = ImGui::GetWindowSize();
    const float w = static_cast<float>(app.document->image->width);
    const float h = static_cast<float>(app.document->image->height);
    if (w <= 0 || h <= 0 || area.x <= 0 || area.y <= 0) return;
    const float scale = std::min({area.x / w, area.y / h, 1.0f / PIXELS_PER_POINT});
    const ImVec2 at(origin.x + (area.x - w * scale) / 2, origin.y + (area.y - h * scale) / 2);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (const ImageTile& tile : app.document->tiles) {
        if (!tile.texture) continue;
        draw->AddImage(tile.texture.get(), ImVec2(at.x + tile.rect.min_x * scale, at.y + tile.rect.min_y * scale),
                       ImVec2(at.x + tile.rect.max_x * scale, at.y + tile.rect.max_y * scale));
    }
}
