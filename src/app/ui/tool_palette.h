#pragma once
// The eleven tool buttons, from the tools' table (app/tools.h).
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/tools.h"
#include "app/ui/widgets.h"

// The button's label in the UI language.
std::string_view tool_label(const ToolEntry& entry);
// "Select (V)", "Square box (R)", "Runde Box (Ellipse) (E)".
std::string tool_tooltip(const ToolEntry& entry);

// Adds the palette's buttons to the row and chooses the clicked tool in the same frame.
void tool_palette_ui(Row& row, App& app, AppContext& ctx, bool show_labels);
