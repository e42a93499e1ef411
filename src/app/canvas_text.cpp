/*
 * Handles clicks of the text and callout tools and works out where the inline editor sits on the
 * screen. text_tool_click ends the running edit, then either reopens the item under the pointer or
 * adds an empty one, and both ways lead through start_text_edit, which sets the selection and
 * editing state in App. text_editor_layout takes the edited item through the view transform, with
 * the same padding that placed it at the click.
 */
#include "app/canvas_text.h"

#include <algorithm>
#include <cmath>

#include "annotation/text_measure.h"
#include "app/documents.h"
#include "app/hits.h"
#include "app/palettes.h"
#include "app/undo.h"
#include "render/font.h"
#include "render/text.h"

namespace {

constexpr uint32_t VK_RETURN_KEY = 0x0D, VK_ESCAPE_KEY = 0x1B;

Color pen_color(const Settings& settings) {
    // An index beyond the palette takes the last colour.
    return PEN_COLORS[std::min<uint64_t>(settings.color, PEN_COLORS.size() - 1)].color;
}

// The pointer leads into the document's item vector, so it must not be used after an item is added
// or removed.
const Item* find_item(const App& app, std::optional<uint64_t> id) {
    if (!id || !app.document) return nullptr;
    for (const Item& item : app.document->items)
        if (item.id == *id) return &item;
    return nullptr;
}

void add_and_edit(App& app, AppContext& ctx, Item item) {
    // Read before the item is moved from.
    const uint64_t id = item.id;
    app.document->items.push_back(std::move(item));
    start_text_edit(app, id);
    mark_dirty(app, ctx);
}

}  // namespace

Point text_pos_for_click(Point q, float size, bool boxed) {
    const BoxSize pad = text_box_padding(size, boxed);
    // The click lands inside the first line: at size 20 the box starts 12 pixels plus the padding
    // above it.
    return {q.x - pad.width, q.y - pad.height - 0.6f * size};
}

CalloutPlacement callout_for_click(Point q, float size) {
    const BoxSize box = text_box_size("", size, true, measure_text);
    // The empty box is centred on the click. At size 20 the tip lies 60 pixels to the left and 48
    // above.
    return {{q.x - box.width / 2.0f, q.y - box.height / 2.0f}, {q.x - 3.0f * size, q.y - 2.4f * size}};
}

// Takes no undo step; the caller does that first.
void start_text_edit(App& app, uint64_t id) {
    app.selected = id;
    app.editing = id;
    app.focus_text_edit = true;
}

void text_tool_click(App& app, AppContext& ctx, Point q, float pick_unit) {
    // Comes before the hit test, which must see the items as the ended edit leaves them.
    end_text_edit(app);
    if (!app.document) return;
    const bool callout = app.tool == Tool::Callout;
    const std::optional<uint64_t> hit = hit_test_items(app, q, pick_unit);
    if (const Item* item = find_item(app, hit)) {
        // Each tool reopens its own kind only; a click on anything else puts a new item there.
        const bool reopen =
            callout ? std::holds_alternative<Callout>(item->kind) : std::holds_alternative<Text>(item->kind);
        if (reopen) {
            push_undo(app);
            start_text_edit(app, item->id);
            return;
        }
    }
    push_undo(app);
    const Settings& s = app.settings;
    if (callout) {
        const CalloutPlacement at = callout_for_click(q, s.text_size);
        add_and_edit(app, ctx, new_item(Callout{at.pos, at.tip, "", s.text_size}, pen_color(s), 0.0f));
    } else {
        const Point pos = text_pos_for_click(q, s.text_size, s.text_boxed);
        add_and_edit(app, ctx, new_item(Text{pos, "", s.text_size, s.text_boxed}, pen_color(s), 0.0f));
    }
}

std::optional<TextEditorLayout> text_editor_layout(const Item& item, const ViewTransform& view, float em_to_imgui) {
    const std::string* text = nullptr;
    float size = 0.0f;
    bool padded = true;
    Point pos;
    Color color = item.color;
    if (const auto* t = std::get_if<Text>(&item.kind)) {
        text = &t->text, size = t->size, padded = t->boxed, pos = t->pos;
    } else if (const auto* c = std::get_if<Callout>(&item.kind)) {
        text = &c->text, size = c->size, pos = c->pos;
        color = callout_text_color(item.color);
    } else {
        return std::nullopt;
    }
    const BoxSize pad = text_box_padding(size, padded);
    const BoxSize box = text_box_size(*text, size, padded, measure_text);
    TextEditorLayout layout;
    // The editor starts at the text itself, inside the padding.
    layout.pos = view.to_screen({pos.x + pad.width, pos.y + pad.height});
    layout.font_size = size * view.scale * em_to_imgui;
    // One em of room beyond the text for typing, and at least 40 points. At size 20, scale 2, box
    // width 120 and padding 10 this is 40 + 100 × 2 = 240.
    layout.width = std::fmax(size * view.scale + (box.width - 2.0f * pad.width) * view.scale, 40.0f);
    layout.text_color = color;
    return layout;
}

float annotation_em_to_imgui() {
    const TextFont* font = annot_font();
    if (!font) return 1.0f;
    // ImGui sizes a font by its height from ascender to descender, annotations by the em. The
    // descender is normally negative: 1000 / (900 + 350) gives 0.8.
    const float f = static_cast<float>(font->units_per_em) / static_cast<float>(font->ascender - font->descender);
    // A font without height divides by zero, which gives no finite number and falls back to 1.
    return std::isfinite(f) && f > 0.0f ? f : 1.0f;
}

bool text_edit_finish_key(const std::vector<uint32_t>& key_presses, bool ctrl) {
    // Enter without Ctrl does not finish the edit.
    for (uint32_t vk : key_presses)
        if (vk == VK_ESCAPE_KEY || (vk == VK_RETURN_KEY && ctrl)) return true;
    return false;
}
