#include "app/shortcuts.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <variant>
#include <vector>

#include "app/app.h"
#include "app/canvas_pointer.h"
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
// The letters are not all initials: M is Highlight, H is Callout and D is Cover. The array order
// does not matter as long as each letter occurs once, because the lookup stops at the first match.
constexpr ToolLetter TOOL_LETTERS[] = {
    {'V', Tool::Select},  {'M', Tool::Highlight}, {'P', Tool::Pen},   {'C', Tool::Crop},
    {'T', Tool::Text},    {'H', Tool::Callout},   {'A', Tool::Arrow}, {'R', Tool::Rect},
    {'E', Tool::Ellipse}, {'D', Tool::Cover},     {'B', Tool::Blur},
};
// This compares counts only; a tool entered twice in place of another would still compile.
static_assert(std::size(TOOL_LETTERS) == TOOL_COUNT, "every tool has its letter");

bool canvas_holds_button(const App& app) {
    return app.canvas_widget_id != 0 && GImGui->ActiveId == app.canvas_widget_id;
}

bool suspended(const App& app) {
    const ImGuiIO& io = ImGui::GetIO();
    // Not io.WantCaptureKeyboard: it is true whenever a dialog window has the focus. The canvas holding the
    // button is no widget with the keyboard: Escape must reach a shape being drawn.
    return app.editing || io.WantTextInput || (ImGui::IsAnyItemActive() && !canvas_holds_button(app)) ||
           app.settings_open || app.recording_hotkey.has_value();
}

// The pointer leads into the document's item vector, so do not keep it across anything that may
// add or remove items. A selected id that no longer exists gives null.
Item* selected_item(App& app) {
    if (!app.selected || !app.document) return nullptr;
    for (Item& item : app.document->items)
        if (item.id == *app.selected) return &item;
    return nullptr;
}

void escape(App& app, AppContext& ctx) {
    if (canvas_holds_button(app)) {
        // The held button belongs to the interaction Escape ends: without letting go of it the canvas would
        // start another drag from the same press, and its release would count as a click.
        ImGui::ClearActiveID();
    }
    if (!app.drag.is_idle()) {
        // The interaction stops where it is: a new item is dropped, a move, resize or crop keeps its result,
        // which then is an edit like any other and is persisted, as at a release.
        cancel_pointer_drag(app, ctx);
        grow_canvas_to_images(app, ctx);
    } else if (app.tool == Tool::Crop) {
        if (app.document && app.document->image)
            app.crop_frame = FRect{0, 0, static_cast<float>(app.document->image->width),
                                   static_cast<float>(app.document->image->height)};
    } else {
        app.selected.reset();
    }
}

void nudge(App& app, AppContext& ctx, uint32_t key, bool repeat, float dx, float dy) {
    // Only an item that still exists gets an undo step.
    if (!selected_item(app)) return;
    // A held key that keeps growing the canvas would keep a whole bitmap per step: while it grows, its steps
    // are one step.
    const bool same_growth = repeat && app.growing_key == key && !app.undo_stack.empty();
    if (!same_growth) push_undo(app);
    if (Item* item = selected_item(app)) kind_translate(item->kind, dx, dy);
    const SharedBitmap before = app.document ? app.document->image : nullptr;
    grow_canvas_to_images(app, ctx);
    const bool grew = app.document && app.document->image != before;
    if (grew) app.growing_key = key;
    else if (!same_growth) app.growing_key.reset();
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

void plain_key(App& app, AppContext& ctx, uint32_t key, bool repeat, bool shift) {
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
        case vk::RIGHT: nudge(app, ctx, key, repeat, step, 0); return;
        case vk::LEFT: nudge(app, ctx, key, repeat, -step, 0); return;
        case vk::DOWN: nudge(app, ctx, key, repeat, 0, step); return;
        case vk::UP: nudge(app, ctx, key, repeat, 0, -step); return;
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
    // Both modifiers together satisfy neither flag, which is what keeps Ctrl+Shift+C and
    // Ctrl+Shift+V in the key list.
    const bool ctrl_only = chords.ctrl && !chords.shift;
    const bool shift_only = chords.shift && !chords.ctrl;
    for (const uint32_t key : chords.keys) {
        // Each press ends in exactly one branch. Ctrl+V with nothing to paste falls through to the
        // key list, where the Ctrl table has no entry for it. Shift+Delete becomes a cut and so
        // does not reach the delete case of plain_key.
        if ((key == 'C' || key == vk::INSERT) && ctrl_only) out.copy = true;
        else if (((key == 'V' && ctrl_only) || (key == vk::INSERT && shift_only)) && chords.clipboard_has_content)
            out.paste = true;
        else if ((key == 'X' && ctrl_only) || (key == vk::DELETE_KEY && shift_only)) out.cut = true;
        else out.keys.push_back(key);
    }
    // Edit commands carry their meaning themselves, so the modifiers are not consulted; paste
    // still depends on the clipboard.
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
    // An auto-repeat: the key was already down before this frame, or came once already in it.
    std::vector<uint32_t> seen;
    for (const uint32_t key : requests.keys) {
        const bool held_before = key < 512 && io.KeysDownDuration[key] > 0.0f;
        const bool repeat = held_before || std::find(seen.begin(), seen.end(), key) != seen.end();
        seen.push_back(key);
        if (!repeat && key != vk::LEFT && key != vk::RIGHT && key != vk::UP && key != vk::DOWN) app.growing_key.reset();
        if (chords.ctrl) ctrl_key(app, ctx, key, chords.shift);
        else plain_key(app, ctx, key, repeat, chords.shift);
    }
}
