#pragma once
// Typing into Text and Callout items on the canvas: where clicks place them, and where and how the floating editor
// lies over the item so the typed text covers the rendered one.
#include <imgui.h>

#include <optional>
#include <string>

#include "annotation/item.h"
#include "app/app.h"
#include "app/canvas_view.h"

// A new text's top-left corner for a click at q: the click lies in the first line, 0.6 × size below the text top.
Point text_pos_for_click(Point q, float size, bool boxed);
// A new callout for a click at q: its empty box centred on q, the tip up and to the left.
struct CalloutPlacement {
    Point pos;
    Point tip;
};
CalloutPlacement callout_for_click(Point q, float size);

// Selects the item and gives it the editor, focused in the next frame.
void start_text_edit(App& app, uint64_t id);
// A primary click with Tool::Text or Tool::Callout at q (image pixels): reopens the text or callout hit, else
// places a new one there.
void text_tool_click(App& app, AppContext& ctx, Point q, float pick_unit);

// The floating editor over an item, in screen points.
struct TextEditorLayout {
    ImVec2 pos;        // top-left corner of the text inside the box
    float font_size;   // ImGui's font size (ascender to descender) for the item's em size at the view scale
    float width;       // room for the widest line plus one font size, at least 40
    Color text_color;  // straight alpha
};
// em_to_imgui is units per em ÷ (ascender − descender) of the annotation font, 1 when there is none.
std::optional<TextEditorLayout> text_editor_layout(const Item& item, const ViewTransform& view, float em_to_imgui);
// The font's factor, or 1 without a font or with metrics that give no positive finite value.
float annotation_em_to_imgui();

// Whether the frame's keys end typing: Escape, or Enter with Ctrl held.
bool text_edit_finish_key(const std::vector<uint32_t>& key_presses, bool ctrl);
