#include "app/canvas.h"

#include <imgui_internal.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "annotation/item.h"
#include "app/canvas_crop.h"
#include "app/canvas_pointer.h"
#include "app/canvas_previews.h"
#include "app/canvas_text.h"
#include "app/canvas_view.h"
#include "app/documents.h"
#include "app/fonts.h"
#include "app/hits.h"
#include "app/paint_item.h"
#include "render/font.h"
#include "render/text.h"

namespace {

constexpr uint32_t VK_ESCAPE_KEY = 0x1B;
constexpr char TEXT_EDITOR_PREFIX[] = "##text-editor-";
constexpr ImU32 ACCENT_COLOR = IM_COL32(0, 150, 155, 255);
constexpr ImU32 WHITE = IM_COL32(255, 255, 255, 255);
// The colours the look gives premultiplied, as ImGui's straight ones.
constexpr ImU32 SHADOW_COLOR = IM_COL32(0, 0, 0, 60);
constexpr ImU32 SCROLL_THUMB_COLOR = IM_COL32(255, 255, 255, 90);
constexpr ImU32 CROP_DIM_COLOR = IM_COL32(0, 0, 0, 150);
constexpr ImU32 CROP_LABEL_COLOR = IM_COL32(24, 26, 30, 255);
// Largest size the editor's font is baked at; beyond it the baked font is scaled up.
constexpr float MAX_EDITOR_FONT_PX = 256.0f;

ImVec2 vec(float x, float y) { return ImVec2(x, y); }
ImU32 imgui_color(Color c) { return IM_COL32(c.r, c.g, c.b, c.a); }

float to_32nd(float v) { return std::round(v * 32.0f) / 32.0f; }

bool touches(const FRect& a, const FRect& b) {
    return a.min_x <= b.max_x && a.max_x >= b.min_x && a.min_y <= b.max_y && a.max_y >= b.min_y;
}

// What the adapter remembers of the widget between frames, in ImGui's own storage of the window.
struct WidgetMemory {
    ImGuiID dragging, button, double_pending, editor_had_focus, typing_at_press, caret_to_end;
};

WidgetMemory memory_ids(ImGuiID widget) {
    return {ImHashStr("dragging", 0, widget),     ImHashStr("button", 0, widget), ImHashStr("double", 0, widget),
            ImHashStr("editor-focus", 0, widget), ImHashStr("typing", 0, widget), ImHashStr("caret-to-end", 0, widget)};
}

PointerFacts pointer_facts(ImGuiID widget, bool pressed, const FRect& rect, bool typing) {
    const ImGuiIO& io = ImGui::GetIO();
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const WidgetMemory keys = memory_ids(widget);
    PointerFacts facts;
    const bool pointer_known = ImGui::IsMousePosValid();
    if (pointer_known) facts.pointer = io.MousePos;
    // The floating text editor takes ImGui's hover from the canvas under it (so does no window at all, before
    // the first layout); a menu or dialog over the canvas keeps it.
    const bool inside = pointer_known && io.MousePos.x >= rect.min_x && io.MousePos.x < rect.max_x &&
                        io.MousePos.y >= rect.min_y && io.MousePos.y < rect.max_y;
    const ImGuiWindow* over = GImGui->HoveredWindow;
    const bool under_editor = !over || std::strncmp(over->Name, TEXT_EDITOR_PREFIX, sizeof TEXT_EDITOR_PREFIX - 1) == 0;
    facts.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) || (inside && under_editor);
    facts.delta = io.MouseDelta;
    facts.middle_down = io.MouseDown[ImGuiMouseButton_Middle];
    facts.shift = io.KeyShift;

    if (ImGui::IsItemActivated()) {
        const int button = GImGui->ActiveIdMouseButton;
        storage->SetInt(keys.button, button);
        storage->SetBool(keys.double_pending, button == ImGuiMouseButton_Left && io.MouseDoubleClicked[0]);
        storage->SetBool(keys.typing_at_press, typing);
    }
    const int button = storage->GetInt(keys.button, ImGuiMouseButton_Left);
    const bool was_dragging = storage->GetBool(keys.dragging);
    const bool active = ImGui::IsItemActive();
    // A drag starts once the held button passed ImGui's drag threshold; a press that never does is a click.
    const bool dragging = active && (was_dragging || ImGui::IsMouseDragPastThreshold(button));
    if (active || was_dragging) facts.press_origin = io.MouseClickedPos[button];
    facts.drag_started = dragging && !was_dragging;
    facts.dragged = dragging;
    facts.drag_stopped = was_dragging && !dragging;
    facts.dragged_by_middle = dragging && button == ImGuiMouseButton_Middle;
    // ImGui reports a button pressed on its release even after a drag.
    facts.clicked = pressed && !was_dragging && button == ImGuiMouseButton_Left;
    facts.double_clicked = facts.clicked && storage->GetBool(keys.double_pending);
    facts.pressed_while_typing = (active || pressed) && storage->GetBool(keys.typing_at_press);
    storage->SetBool(keys.dragging, dragging);
    if (!active) storage->SetBool(keys.double_pending, false);
    return facts;
}

CanvasView canvas_view_of(const ViewTransform& view) { return CanvasView{view.scale, view.origin}; }

std::vector<Shape>& shape_buffer() {
    // Kept from frame to frame, so painting allocates nothing once it has seen the largest frame.
    thread_local std::vector<Shape> shapes;
    shapes.clear();
    return shapes;
}

// Whether any of the item can show on the canvas: its bounds, grown by its stroke and a few points of edge
// smoothing, touch the canvas's rectangle in image pixels. What lies wholly outside costs nothing to draw.
bool may_show(const Item& item, const Box& visible, float slack) {
    const Box b = item_bounds(item, cached_measure_text);
    const float grow = std::fmax(item.width, 0.0f) + slack;
    return b.x0 - grow <= visible.x1 && b.x1 + grow >= visible.x0 && b.y0 - grow <= visible.y1 &&
           b.y1 + grow >= visible.y0;
}

void paint_items(const App& app, AppContext& ctx, ImDrawList* list, const ViewTransform& view) {
    const Document& doc = *app.document;
    const CanvasView cv = canvas_view_of(view);
    std::vector<Shape>& shapes = shape_buffer();
    const Point a = view.to_image(vec(app.canvas_rect.min_x, app.canvas_rect.min_y));
    const Point b = view.to_image(vec(app.canvas_rect.max_x, app.canvas_rect.max_y));
    const Box visible{a.x, a.y, b.x, b.y};
    const float slack = 2.0f + 4.0f / view.scale;
    // Blurs first, so a blur never hides another annotation whatever the list order.
    for (const Item& item : doc.items)
        if (std::holds_alternative<Blur>(item.kind) && may_show(item, visible, slack))
            paint_item(app, cv, item, shapes);
    for (const Item& item : doc.items)
        if (!std::holds_alternative<Blur>(item.kind) && may_show(item, visible, slack))
            paint_item(app, cv, item, shapes);
    if (const Item* drawing = app.drag.drawing()) paint_item(app, cv, *drawing, shapes);
    draw_shapes(list, shapes, ctx.textures.premultiplied_blend);
}

void paint_image(const App& app, ImDrawList* list, const ViewTransform& view) {
    const auto [w, h] = image_size(app);
    const ImVec2 o = view.origin;
    const float s = view.scale;
    list->AddRectFilled(vec(o.x + 2 - 1, o.y + 3 - 1), vec(o.x + w * s + 2 + 1, o.y + h * s + 3 + 1), SHADOW_COLOR,
                        2.0f);
    for (const ImageTile& tile : app.document->tiles) {
        const ImVec2 a = view.to_screen({tile.rect.min_x, tile.rect.min_y});
        const ImVec2 b = view.to_screen({tile.rect.max_x, tile.rect.max_y});
        if (!tile.texture || !touches(FRect{a.x, a.y, b.x, b.y}, app.canvas_rect)) continue;
        list->AddImage(tile.texture.get(), a, b);
    }
}

void paint_crop(const App& app, ImDrawList* list, const ViewTransform& view) {
    if (app.tool != Tool::Crop || !app.crop_frame) return;
    const auto [w, h] = image_size(app);
    const CropOverlay overlay = crop_overlay(*app.crop_frame, view, w, h);
    for (const FRect& r : overlay.dimmed)
        list->AddRectFilled(vec(r.min_x, r.min_y), vec(r.max_x, r.max_y), CROP_DIM_COLOR);
    const FRect& f = overlay.frame;
    list->AddRect(vec(f.min_x, f.min_y), vec(f.max_x, f.max_y), WHITE, 0.0f, 0, 2.0f);
    for (const ImVec2& c : overlay.handles) {
        list->AddRectFilled(vec(c.x - 5.5f, c.y - 5.5f), vec(c.x + 5.5f, c.y + 5.5f), WHITE, 2.0f);
        list->AddRect(vec(c.x - 5.5f, c.y - 5.5f), vec(c.x + 5.5f, c.y + 5.5f), ACCENT_COLOR, 2.0f, 0, 1.5f);
    }
    ImFont* font = ui_font(FontFamily::Proportional, 13.0f);
    const float size = 13.0f;
    const ImVec2 text = font->CalcTextSizeA(size, FLT_MAX, 0.0f, overlay.label.c_str());
    const FRect label = crop_label_rect(f, text, app.canvas_rect.min_y);
    list->AddRectFilled(vec(label.min_x, label.min_y), vec(label.max_x, label.max_y), CROP_LABEL_COLOR, 6.0f);
    list->AddText(font, size, vec(f.min_x + 6.0f, label.min_y + 3.0f), WHITE, overlay.label.c_str());
}

void paint_selection(const App& app, ImDrawList* list, const ViewTransform& view) {
    if (!app.selected || app.tool == Tool::Crop || app.editing == app.selected) return;
    const auto found = std::find_if(app.document->items.begin(), app.document->items.end(),
                                    [&](const Item& item) { return item.id == *app.selected; });
    if (found == app.document->items.end()) return;
    const Box b = item_bounds(*found, cached_measure_text);
    const ImVec2 a = view.to_screen({b.x0, b.y0}), c = view.to_screen({b.x1, b.y1});
    list->AddRect(vec(a.x - 4, a.y - 4), vec(c.x + 4, c.y + 4), ACCENT_COLOR, 3.0f, 0, 1.0f);
    for (const Handle& handle : item_handles(*found)) {
        const ImVec2 p = view.to_screen(handle.pos);
        list->AddCircleFilled(p, 5.5f, WHITE, 16);
        list->AddCircle(p, 5.5f, ACCENT_COLOR, 16, 1.5f);
    }
}

void paint_scroll_bars(const App& app, ImDrawList* list, const ViewTransform& view) {
    const auto [w, h] = image_size(app);
    const ScrollThumbs thumbs = scroll_thumbs(app.canvas_rect, w * view.scale, h * view.scale, app.pan);
    for (const std::optional<FRect>& t : {thumbs.vertical, thumbs.horizontal})
        if (t) list->AddRectFilled(vec(t->min_x, t->min_y), vec(t->max_x, t->max_y), SCROLL_THUMB_COLOR, 3.0f);
}

void set_cursor(const App& app, AppContext& ctx, const PointerFacts& facts, const ViewTransform& view) {
    if (!facts.hovered) {
        ctx.cursor.reset();
        return;
    }
    bool on_handle = false, on_item = false;
    // The hit tests run only where the answer matters: the select tool with a known pointer.
    const bool shape_by_drag = std::holds_alternative<DragState::Moving>(app.drag.state) ||
                               std::holds_alternative<DragState::Panning>(app.drag.state);
    if (app.tool == Tool::Select && !app.space_held && !shape_by_drag && facts.pointer) {
        const Point p = view.to_image(*facts.pointer);
        on_handle = hit_item_handle(app, p, 1.6f * view.pick_unit()).has_value();
        on_item = !on_handle && hit_test_items(app, p, view.pick_unit()).has_value();
    }
    ctx.cursor = canvas_cursor(app.drag, app.space_held, app.tool, on_handle, on_item);
}

// ---- The text editor's font ------------------------------------------------------------------------------------

// The annotation font baked at the editor's size in an atlas of its own, so that the main atlas never rebuilds
// while the user zooms. Its texture lives in the document's previews (EDITOR_FONT_TEXTURE_ID) and goes with it.
struct EditorFont {
    std::unique_ptr<ImFontAtlas> atlas;
    ImFont* font = nullptr;
    float baked_px = 0.0f;
};

EditorFont& editor_font_state() {
    thread_local EditorFont state;
    return state;
}

const ImWchar* editor_glyph_ranges() {
    // Latin-1, Latin Extended-A, and the punctuation typed in German and English texts.
    static const ImWchar ranges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x2013, 0x2014, 0x2018, 0x201E,
                                     0x2022, 0x2022, 0x2026, 0x2026, 0x20AC, 0x20AC, 0};
    return ranges;
}

// The editor font for an em size in points, or none without the annotation font. ImGui sizes a font by its
// ascender-to-descender height, so the em is converted to that measure before baking.
ImFont* editor_font(Document& doc, AppContext& ctx, float em_pt) {
    const std::optional<std::vector<uint8_t>>& bytes = ANNOT_FONT_BYTES.get();
    if (!bytes || bytes->empty()) return nullptr;
    static const float imgui_per_em = imgui_size_for_em(*bytes, 1000.0f) / 1000.0f;
    const float size_pt = em_pt * imgui_per_em;
    const float ppp = PIXELS_PER_POINT > 0.0f ? PIXELS_PER_POINT : 1.0f;
    const float wanted_px = std::clamp(std::round(size_pt * ppp * 4.0f) / 4.0f, 4.0f, MAX_EDITOR_FONT_PX);
    EditorFont& state = editor_font_state();
    const uint64_t key = std::bit_cast<uint32_t>(wanted_px);
    const auto cached = doc.previews.find(EDITOR_FONT_TEXTURE_ID);
    const bool current = state.font && state.baked_px == wanted_px && cached != doc.previews.end() &&
                         cached->second.fingerprint == key && cached->second.texture;
    if (!current) {
        if (!state.atlas) state.atlas = std::make_unique<ImFontAtlas>();
        state.atlas->Clear();
        state.font = nullptr;
        ImFontConfig config;
        config.FontDataOwnedByAtlas = false;  // the bytes are the process's, never freed
        config.OversampleH = 2;
        ImFont* font =
            state.atlas->AddFontFromMemoryTTF(const_cast<uint8_t*>(bytes->data()), static_cast<int>(bytes->size()),
                                              wanted_px, &config, editor_glyph_ranges());
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        if (!font) return nullptr;
        state.atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
        if (!pixels || w <= 0 || h <= 0) return nullptr;
        RgbaBitmap image{static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                         std::vector<uint8_t>(pixels, pixels + size_t(w) * h * 4)};
        OwnedTexture texture = ctx.upload_texture("editor-font", image, false);
        if (!texture) return nullptr;
        state.atlas->SetTexID(texture.get());
        state.atlas->ClearTexData();
        doc.previews[EDITOR_FONT_TEXTURE_ID] = PreviewEntry{key, std::move(texture), FRect{}};
        state.font = font;
        state.baked_px = wanted_px;
    }
    // Baked in pixels, laid out in points; a size beyond the largest bake is scaled up.
    state.font->Scale = size_pt / wanted_px;
    return state.font;
}

struct EditorCallbackData {
    std::string* text;
    bool caret_to_end;  // until the editor first runs with the focus
};

int editor_callback(ImGuiInputTextCallbackData* data) {
    auto* editor = static_cast<EditorCallbackData*>(data->UserData);
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        editor->text->resize(static_cast<size_t>(data->BufTextLen));
        data->Buf = editor->text->data();
    } else if (data->EventFlag == ImGuiInputTextFlags_CallbackAlways && editor->caret_to_end) {
        // ImGui starts a newly focused editor with the caret before the first character; a reopened text goes on
        // where it ends.
        data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
        editor->caret_to_end = false;
    }
    return 0;
}

std::string* text_of(Item& item) {
    if (auto* t = std::get_if<Text>(&item.kind)) return &t->text;
    if (auto* c = std::get_if<Callout>(&item.kind)) return &c->text;
    return nullptr;
}

bool take_escape(AppContext& ctx) {
    auto& keys = ctx.input.key_presses;
    const auto found = std::find(keys.begin(), keys.end(), VK_ESCAPE_KEY);
    if (found == keys.end()) return false;
    keys.erase(found);
    return true;
}

void text_editor(App& app, AppContext& ctx, const ViewTransform& view, ImGuiID widget) {
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID had_focus_key = memory_ids(widget).editor_had_focus;
    if (!app.editing) {
        storage->SetBool(had_focus_key, false);
        return;
    }
    Document& doc = *app.document;
    const auto found =
        std::find_if(doc.items.begin(), doc.items.end(), [&](const Item& item) { return item.id == *app.editing; });
    if (found == doc.items.end()) {
        app.editing.reset();
        return;
    }
    const uint64_t id = found->id;
    const std::optional<TextEditorLayout> layout = text_editor_layout(*found, view, annotation_em_to_imgui());
    if (!layout) return;
    const ImGuiIO& io = ImGui::GetIO();
    // Before the widget: ImGui's multi-line editor puts back the text it started with on Escape, and Enter
    // would add a line; the item already holds everything typed so far. The Escape is used up here.
    const bool escape = take_escape(ctx);
    bool finish = escape || text_edit_finish_key(ctx.input.key_presses, io.KeyCtrl);
    if (!finish) {
        ImFont* font = editor_font(doc, ctx, layout->font_size);
        const std::string name = TEXT_EDITOR_PREFIX + std::to_string(id);
        ImGui::SetNextWindowPos(layout->pos);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, vec(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, vec(0, 0));
        ImGui::Begin(name.c_str(), nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoMove);
        if (font) ImGui::PushFont(font);
        else ImGui::SetWindowFontScale(layout->font_size / std::fmax(ImGui::GetFontSize(), 1.0f));
        ImGui::PushStyleColor(ImGuiCol_Text, imgui_color(layout->text_color));
        ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
        std::string* text = text_of(*found);
        std::string copy = *text;
        const size_t lines = static_cast<size_t>(std::count(copy.begin(), copy.end(), '\n')) + 1;
        const float height = static_cast<float>(lines) * ImGui::GetTextLineHeight() + 2.0f;
        const ImGuiID caret_key = memory_ids(widget).caret_to_end;
        if (std::exchange(app.focus_text_edit, false)) {
            ImGui::SetKeyboardFocusHere();
            storage->SetBool(caret_key, true);
        }
        EditorCallbackData editor{&copy, storage->GetBool(caret_key)};
        ImGui::InputTextMultiline("##text", copy.data(), copy.capacity() + 1, vec(layout->width, height),
                                  ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_CallbackAlways |
                                      ImGuiInputTextFlags_NoHorizontalScroll,
                                  editor_callback, &editor);
        storage->SetBool(caret_key, editor.caret_to_end);
        const bool has_focus = ImGui::IsItemActive();
        ImGui::PopStyleColor(2);
        if (font) ImGui::PopFont();
        ImGui::End();
        ImGui::PopStyleVar(3);
        // Clicking elsewhere takes the focus away: that ends typing too.
        if (storage->GetBool(had_focus_key) && !has_focus) finish = true;
        storage->SetBool(had_focus_key, has_focus);
        if (*text != copy) *text = copy;
    }
    if (finish) {
        storage->SetBool(had_focus_key, false);
        end_text_edit(app);
    }
}

}  // namespace

float wheel_zoom_factor(float wheel_notches, bool ctrl) {
    if (!ctrl || wheel_notches == 0.0f) return 1.0f;
    return std::pow(WHEEL_ZOOM_STEP, wheel_notches);
}

ImVec2 wheel_scroll_delta(float wheel_notches, float wheel_notches_horizontal, bool ctrl, bool shift) {
    if (ctrl) return vec(0, 0);
    if (shift && wheel_notches_horizontal == 0.0f) return vec(wheel_notches * WHEEL_SCROLL_POINTS, 0.0f);
    return vec(wheel_notches_horizontal * WHEEL_SCROLL_POINTS, wheel_notches * WHEEL_SCROLL_POINTS);
}

void apply_wheel(App& app, float zoom_factor, ImVec2 scroll_delta, std::optional<ImVec2> pointer) {
    if (zoom_factor != 1.0f) {
        std::optional<std::array<float, 2>> anchor;
        if (pointer) anchor = std::array<float, 2>{pointer->x, pointer->y};
        set_zoom_at(app, app.zoom * zoom_factor, anchor);
        return;
    }
    if (scroll_delta.x == 0.0f && scroll_delta.y == 0.0f) return;
    app.pan[0] -= scroll_delta.x;
    app.pan[1] -= scroll_delta.y;
    clamp_app_pan(app);
}

void canvas_ui(App& app, AppContext& ctx) {
    if (!app.document) return;
    const ImVec2 avail_min = ImGui::GetCursorScreenPos();
    const ImVec2 avail_size = ImGui::GetContentRegionAvail();
    app.canvas_rect = FRect{avail_min.x, avail_min.y, avail_min.x + avail_size.x, avail_min.y + avail_size.y};
    const FRect widget{to_32nd(app.canvas_rect.min_x), to_32nd(app.canvas_rect.min_y), to_32nd(app.canvas_rect.max_x),
                       to_32nd(app.canvas_rect.max_y)};
    const ImVec2 widget_size = vec(widget.width(), widget.height());
    // ImGui asserts on an invisible button of no area; a window squeezed to nothing has no canvas this frame.
    if (!(widget_size.x >= 1.0f && widget_size.y >= 1.0f)) {
        ctx.cursor.reset();
        return;
    }
    ImGui::SetCursorScreenPos(vec(widget.min_x, widget.min_y));
    const bool pressed = ImGui::InvisibleButton("##canvas", widget_size,
                                                ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonMiddle);
    const ImGuiID widget_id = ImGui::GetItemID();
    app.canvas_widget_id = widget_id;
    ImGui::SetItemUsingMouseWheel();
    const PointerFacts facts = pointer_facts(widget_id, pressed, widget, app.editing.has_value());

    const auto [w, h] = image_size(app);
    if (app.fit_request) app.zoom = fit_zoom(app.canvas_rect, w, h, PIXELS_PER_POINT);
    clamp_app_pan(app);
    if (facts.hovered) {
        const ImGuiIO& io = ImGui::GetIO();
        apply_wheel(app, wheel_zoom_factor(io.MouseWheel, io.KeyCtrl),
                    wheel_scroll_delta(io.MouseWheel, io.MouseWheelH, io.KeyCtrl, io.KeyShift), facts.pointer);
    }
    build_previews(app, ctx);

    const ViewTransform view = view_transform(app);
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->PushClipRect(vec(app.canvas_rect.min_x, app.canvas_rect.min_y),
                       vec(app.canvas_rect.max_x, app.canvas_rect.max_y), true);
    paint_image(app, list, view);
    paint_items(app, ctx, list, view);
    paint_crop(app, list, view);
    paint_selection(app, list, view);
    paint_scroll_bars(app, list, view);
    list->PopClipRect();

    set_cursor(app, ctx, facts, view);
    canvas_pointer(app, ctx, facts);
    if (app.document) text_editor(app, ctx, view_transform(app), widget_id);
}
