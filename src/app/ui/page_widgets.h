#pragma once
// What the menus, pages and dialogs add to the widget layer: rich menu rows, labels as items of the vertical flow,
// rows that take their height in that flow, and the keys a dialog takes for itself.
#include <imgui.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "app/fonts.h"
#include "app/ui/widgets.h"

// A text in one family, size and colour.
RichLabel styled_text(std::string_view text, FontFamily family, float size_pt, ImU32 color);
// The label as an item of the vertical flow, centred in a column of the given width.
void centred_label_item(const RichLabel& label, float column_width);
// A text in the body font over as many lines as the column's width needs, each line centred in it.
void centred_wrapped_item(std::string_view text, float column_width, ImU32 color);
// One text over several lines, wrapped at the width.
void wrapped_text_item(std::string_view text, float wrap_width, ImU32 color);
// Vertical space of the given height, without the item spacing a Dummy would add.
void vertical_space(float height);

// A menu row: a full-width selectable with the rich label drawn over it; a click closes the menu.
bool menu_row(const char* id, const RichLabel& content, bool enabled, std::string_view tooltip = {});
// A row at the cursor of the vertical flow; end_flow_row moves the cursor below it.
Row begin_flow_row(float height, bool right_to_left = false, float width = -1);
void end_flow_row(const Row& row, float width = -1);
// A text as one item of a row, in its own family, size and colour.
void row_label(Row& row, const RichLabel& label);
// A text button: white text on ACCENT.
bool accent_text_button(Row& row, const char* id, std::string_view text, ImVec2 min_size_pt);

inline constexpr uint32_t VK_ENTER = 0x0D, VK_ESC = 0x1B;
