#include "app/shortcuts.h"

#include <imgui.h>

#include <algorithm>
#include <variant>

#include "app/app.h"
#include "app/commands.h"
#include "app/documents.h"
#include "app/undo.h"
#include "app/window.h"

namespace {

constexpr float ZOOM_STEP = 1.25f;

struct ToolLetter {
    char letter;
    Tool tool;
};
constexpr ToolLetter TOOL_LETTERS[] = {
    {'V', Tool::Select},  {'M', Tool::Highlight}, {'P', Tool::Pen},   {'C', Tool::Crop},
    {'T', Tool::Text},    {'H', Tool::Callout},   {'A', Tool::Arrow}, {'R', Tool::Rect},
    {'E', Tool::Ellipse}, {'D', Tool::Cover},     {'B', Tool::Blur},
};
static_assert(std::size(TOOL_LETTERS) == TOOL_COUNT, "every tool has its letter");

bool suspended(const App& app) {
    const ImGuiIO& io = ImGui::GetIO();
    // Not io.WantCaptureKeyboard: it is true whenever a dialog window has the focus.
    return app.editing || io.WantTextInput || ImGui::IsAnyItemActive() || app.settings_open ||
           app.recording_hotkey.has_value();
}

Item* selected_item(App& app) {
    if (!app.selected || !app.document) return nullptr;
    for (Item& item : app.document->items)
        if (item.id == *app.selected) return &item;
    return nullptr;
}

void escape(App& app, AppContext& ctx) {
    if (!app.drag.is_idle()) {
        // The interaction stops where it is: a new item is dropped, a move, resize or crop keeps its result,
        // which then is an edit like any other and is persisted.
        const bool changed = std::visit(
            [](const auto& s) {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, DragState::Moving>) return s.moved;
                else
                    return std::is_same_v<S, DragState::DraggingHandle> || std::is_same_v<S, DragState::CropResize> ||
                           std::is_same_v<S, DragState::CropMove> || std::is_same_v<S, DragState::CropNew>;
            },
            app.drag.state);
        app.drag = DragState{};
        if (changed && app.document) mark_dirty(app, ctx);
        grow_canvas_to_images(app, ctx);
    } else if (app.tool == Tool::Crop) {
        if (app.document && app.document->image)
            app.crop_frame = FRect{0, 0, static_cast<float>(app.document->image->width),
                                   static_cast<float>(app.document->image->height)};
    } else {
        app.selected.reset();
    }
}

void nudge(App& app, AppContext& ctx, float dx, float dy) {
    // Only an item that still exists gets an undo step.
    if (!selected_item(app)) return;
    push_undo(app);
    if (Item* item = selected_item(app)) kind_translate(item->kind, dx, dy);
    grow_canvas_to_images(app, ctx);
    if (app.document) {
        app.document->dirty = true;
        app.document->last_edit = ctx.now();
    }
}

void ctrl_key(App& app, AppContext& ctx, uint32_t key, bool shift) {
    switch (key) {
        case vk::OEM_PLUS:
        case vk::ADD: set_zoom_at(app, app.zoom * ZOOM_STEP, std::nullopt); break;
        case vk::OEM_MINUS:
        case vk::SUBTRACT: set_zoom_at(app, app.zoom / ZOOM_STEP, std::nullopt); break;
        case '1':
        case vk::NUMPAD_1: set_zoom_at(app, 1.0f, std::nullopt); break;
        case '0':
        case vk::NUMPAD_0: fit_to_window(app); break;
        case 'B':
            if (app.selected) bake_items(app, ctx, app.selected);
            break;
        case 'C': copy_to_clipboard(app, ctx); break;
        case 'N': start_capture(app, ctx, TrayCommand::Screenshot); break;
        case 'O': open_image_dialog(app, ctx); break;
        case 'S': save_image_as(app, ctx); break;
        case 'Y': undo_redo(app, ctx, false); break;
        case 'Z': undo_redo(app, ctx, !shift); break;
        default: break;
    }
}

void plain_key(App& app, AppContext& ctx, uint32_t key, bool shift) {
    const float step = shift ? 10.0f : 1.0f;
    switch (key) {
        case vk::DELETE_KEY:
        case vk::BACKSPACE:
            if (app.selected) delete_item(app, ctx, *app.selected);
            return;
        case vk::ESCAPE: escape(app, ctx); return;
        case vk::RETURN:
            if (app.tool == Tool::Crop) crop_to_selection(app, ctx);
            return;
        case vk::RIGHT: nudge(app, ctx, step, 0); return;
        case vk::LEFT: nudge(app, ctx, -step, 0); return;
        case vk::DOWN: nudge(app, ctx, 0, step); return;
        case vk::UP: nudge(app, ctx, 0, -step); return;
        default: break;
    }
    for (const ToolLetter& entry : TOOL_LETTERS) {
        if (key == static_cast<uint32_t>(entry.letter)) {
            choose_tool(app, entry.tool);
            return;
        }
    }
}

}  // namespace

ShortcutRequests shortcut_requests(const ShortcutChords& chords) {
    ShortcutRequests out;
    const bool ctrl_only = chords.ctrl && !chords.shift;
    const bool shift_only = chords.shift && !chords.ctrl;
    for (const uint32_t key : chords.keys) {
        if ((key == 'C' || key == vk::INSERT) && ctrl_only) out.copy = true;
        else if (((key == 'V' && ctrl_only) || (key == vk::INSERT && shift_only)) && chords.clipboard_has_content)
            out.paste = true;
        else if ((key == 'X' && ctrl_only) || (key == vk::DELETE_KEY && shift_only)) out.cut = true;
        else out.keys.push_back(key);
    }
    for (const EditCommand command : chords.edit_commands) {
        switch (command) {
            case EditCommand::Copy: out.copy = true; break;
            case EditCommand::Cut: out.cut = true; break;
            case EditCommand::Paste:
                if (chords.clipboard_has_content) out.paste = true;
                break;
        }
    }
    return out;
}

void keyboard_shortcuts(App& app, AppContext& ctx) {
    if (suspended(app)) return;
    const ImGuiIO& io = ImGui::GetIO();
    ShortcutChords chords;
    chords.keys = ctx.input.key_presses;
    chords.edit_commands = ctx.input.edit_commands;
    chords.ctrl = io.KeyCtrl;
    chords.shift = io.KeyShift;
    const bool may_paste = std::find(chords.keys.begin(), chords.keys.end(), 'V') != chords.keys.end() ||
                           std::find(chords.keys.begin(), chords.keys.end(), vk::INSERT) != chords.keys.end() ||
                           std::find(chords.edit_commands.begin(), chords.edit_commands.end(), EditCommand::Paste) !=
                               chords.edit_commands.end();
    // Asked only when a paste chord is there: the clipboard belongs to other programs and may be slow to answer.
    chords.clipboard_has_content = may_paste && ctx.host.clipboard_has_content && ctx.host.clipboard_has_content();
    const ShortcutRequests requests = shortcut_requests(chords);

    app.space_held = io.KeysDown[vk::SPACE];
    if (requests.copy) copy_to_clipboard(app, ctx);
    const bool ctrl_shift_v = chords.ctrl && chords.shift &&
                              std::find(requests.keys.begin(), requests.keys.end(), 'V') != requests.keys.end();
    if (requests.paste || ctrl_shift_v) {
        if (chords.shift) paste_as_new_screenshot(app, ctx);
        else paste_image_as_item(app, ctx);
    }
    for (const uint32_t key : requests.keys) {
        if (chords.ctrl) ctrl_key(app, ctx, key, chords.shift);
        else plain_key(app, ctx, key, chords.shift);
    }
}
