#pragma once
// The small widget layer of the main window on ImGui 1.86: points, rich labels (an icon run and a text run on one
// centre line), buttons with an own fill, separators, rows laid out by hand (left to right or right to left, centred
// across), anchored drop-downs, and the readable substitutes for icons the icon font lacks.
#include <imgui.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/colors.h"
#include "app/fonts.h"

inline constexpr float ICON_PT = 15.0f;
inline constexpr float LABEL_PT = 14.0f;
inline constexpr float HEADING_PT = 17.0f;
inline constexpr float ICON_TEXT_GAP_PT = 7.0f;
inline constexpr float ROW_HEIGHT_PT = 30.0f;

// Sizes in points as ImGui units. The shell lays ImGui out in points (its display size in points, the framebuffer
// scaled by the pixels per point), so this is the identity; it stays the one place that knows.
inline float pt(float points) { return points; }
inline ImVec2 pt(float x, float y) { return ImVec2(pt(x), pt(y)); }

// "{}" placeholders filled in order; a surplus placeholder stays as it is.
std::string fill_template(std::string_view pattern, std::initializer_list<std::string_view> values);

// What an icon-only place shows when the icon font lacks the glyph: the first of the code point's readable
// symbols that the interface font has, else its ASCII letter, else the label's first letter (or "?"-free "·").
std::string icon_substitute(char32_t icon, std::string_view label, const std::function<bool(char32_t)>& font_has);

// The longest UTF-8 prefix of text that, followed by "…", fits max_width; text that fits is returned whole.
std::string ellipsize(std::string_view text, float max_width, const std::function<float(std::string_view)>& measure);

// One run of a rich label: text in a family and size, or a square image tinted in the colour.
struct LabelRun {
    std::string text;
    FontFamily family = FontFamily::Proportional;
    float size_pt = LABEL_PT;
    ImU32 color = TEXT_COLOR;
    float leading_pt = 0;  // space before the run
    ImTextureID image = nullptr;
};
struct RichLabel {
    std::vector<LabelRun> runs;
};

// The glyph (15 pt icons) and, when text is not empty, the text (14 pt) 7 pt after it, both on the row's centre.
RichLabel icon_label(std::string_view icon, std::string_view text, ImU32 color);
RichLabel text_label(std::string_view text, ImU32 color);
RichLabel heading_text(std::string_view text);

// The font and pixel size a run is drawn in, and the text it draws (the substitute for a missing icon glyph).
struct DrawnRun {
    ImFont* font = nullptr;
    float size_px = 0;
    std::string text;
    ImVec2 size;  // drawn extent
    float leading_px = 0;
    ImTextureID image = nullptr;
    ImU32 color = 0;
};
std::vector<DrawnRun> layout_label(const RichLabel& label);
ImVec2 label_size(const std::vector<DrawnRun>& runs);
// Draws the runs from left, every run centred on centre_y.
void draw_label(ImDrawList* draw, const std::vector<DrawnRun>& runs, float left, float centre_y);

// A row laid out by hand: widgets placed one after another with the item spacing between, centred across the row.
struct Row {
    float start = 0;  // the left edge (left to right) or the right edge (right to left)
    float top = 0;
    float height = 0;
    float spacing = 0;
    bool right_to_left = false;
    float cursor = 0;  // where the next widget's near edge goes, before spacing
    bool empty = true;
    float pending_space = 0;
};
Row begin_row(ImVec2 origin, float height, float spacing, bool right_to_left = false);
// Top-left corner of the next widget of this size; advances the row.
ImVec2 row_place(Row& row, ImVec2 size);
// Adds to the gap before the next widget (a "space of n").
void row_space(Row& row, float amount);
// The width the row used so far.
float row_width(const Row& row);

// The rich button. fill: none for the style's button colours; enabled false draws greyed and never clicks.
struct ButtonLook {
    std::optional<ImU32> fill;
    ImVec2 min_size{32, 30};  // points
    bool enabled = true;
    bool selected = false;
    std::string_view tooltip;
};
ImVec2 button_size(const std::vector<DrawnRun>& runs, ImVec2 min_size_pt);
// Places the button in the row and reports a click (a release over it that did not drag).
bool rich_button(Row& row, const char* id, const RichLabel& content, const ButtonLook& look);
bool icon_button(Row& row, const char* id, std::string_view icon, std::string_view tooltip, bool enabled);
bool accent_button(Row& row, const char* id, std::string_view icon, std::string_view text, ImVec2 min_size_pt,
                   std::string_view tooltip);
// 4 pt space, a 1 × 22 pt line in BORDER_COLOR that only hovers, 4 pt space.
void add_separator(Row& row);
// Text in a colour, as one item of the row.
void row_text(Row& row, std::string_view text, ImU32 color);

// A rich label as one item at the cursor (a heading, a menu row's text): the cursor moves past it.
void label_item(const RichLabel& label);
// ellipsize measured in the font at its baked size.
std::string ellipsize_in(std::string_view text, float max_width, ImFont* font);

// The tooltip of the last item, also when it is disabled.
void item_tooltip(std::string_view text);

// A drop-down anchored under its button: a click on the button toggles it. The mouse-down outside closes the popup
// and its release would click the button again: a press while it was open is swallowed.
// Call right after the button with its click; true while the popup is open (then call end_anchored_popup). The
// popup opens inside the window: moved left and up as far as its size asks.
bool begin_anchored_popup(const char* popup_id, bool clicked);
void end_anchored_popup();
// The top-left corner nearest to wanted at which a box of this size lies inside the area.
ImVec2 place_inside(ImVec2 wanted, ImVec2 size, ImVec2 area_min, ImVec2 area_max);
