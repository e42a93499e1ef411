/*
 * Draws one button per entry of TOOL_ENTRIES, fills the one matching app.tool with the accent
 * colour and passes a click to choose_tool. Cover shows a picture, uploaded on first use and then
 * found again in ImGui's window storage; while there is no texture it uses its font icon like the
 * other tools.
 */
#include "app/ui/tool_palette.h"

#include "app/commands.h"
#include "app/fonts.h"
#include "app/ui/cover_icon.h"
#include "settings/ui_lang.h"

namespace {

// The cover picture's texture, kept in the panel window's storage for the life of the ImGui context.
ImTextureID cover_icon_texture(const AppContext& ctx) {
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // Storage and id both depend on the current window and ID stack, so calling this from another
    // window would upload the picture again.
    const ImGuiID key = ImGui::GetID("cover_icon");
    if (void* texture = storage->GetVoidPtr(key)) return texture;
    if (!ctx.textures.upload) return nullptr;
    const RgbaBitmap icon = cover_icon_bitmap();
    ImTextureID texture = ctx.textures.upload("cover_icon", icon.width, icon.height, icon.pixels.data(), false);
    // A null texture reads back as missing, so a failed upload is tried again at the next call.
    storage->SetVoidPtr(key, texture);
    return texture;
}

}  // namespace

const ToolEntry& tool_entry(Tool tool) {
    for (const ToolEntry& entry : TOOL_ENTRIES)
        if (entry.tool == tool) return entry;
    // A tool without an entry gets the first one, so the reference is valid for any value.
    return TOOL_ENTRIES[0];
}

std::string_view tool_label(const ToolEntry& entry) { return tr(entry.label_de, entry.label_en); }

std::string tool_tooltip(const ToolEntry& entry) {
    std::string_view name = tool_label(entry);
    if (entry.tool == Tool::Rect) name = tr("Eckige Box", "Square box");
    if (entry.tool == Tool::Ellipse) name = tr("Runde Box (Ellipse)", "Round box (ellipse)");
    return fill_template("{} ({})", {name, entry.letter});
}

void tool_palette_ui(Row& row, App& app, AppContext& ctx, bool show_labels) {
    // The row keeps this spacing after the call, also for items the caller adds later.
    row.spacing = pt(2);
    for (const ToolEntry& entry : TOOL_ENTRIES) {
        const bool active = app.tool == entry.tool;
        const ImU32 color = active ? WHITE : TEXT_COLOR;
        const std::string_view label = show_labels ? tool_label(entry) : std::string_view();
        RichLabel content;
        if (entry.tool == Tool::Cover) {
            if (ImTextureID texture = cover_icon_texture(ctx)) {
                content.runs.push_back(LabelRun{"", FontFamily::Proportional, 16, color, 0, texture});
                if (!label.empty())
                    content.runs.push_back(
                        LabelRun{std::string(label), FontFamily::Proportional, LABEL_PT, color, ICON_TEXT_GAP_PT});
            } else {
                content = icon_label(entry.icon, label, color);
            }
        } else {
            content = icon_label(entry.icon, label, color);
        }
        const std::string tooltip = tool_tooltip(entry);
        // Built from the letter, not the label, so the id stays the same when the language changes
        // or the labels are hidden.
        const std::string id = "tool-" + std::string(entry.letter);
        const ButtonLook look{active ? ACCENT : IM_COL32(0, 0, 0, 0), {32, 26}, true, false, tooltip};
        if (rich_button(row, id.c_str(), content, look)) choose_tool(app, entry.tool);
    }
}
