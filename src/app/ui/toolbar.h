#pragma once
// The editor toolbar at the right end of the top panel, laid out from right to left: Settings, a separator, Redo,
// Undo, and for a selected annotation Delete and Bake in.
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/app.h"
#include "app/commands.h"
#include "app/ui/widgets.h"

struct ToolbarEntry {
    Command command;
    std::string_view icon;
    std::string_view tooltip_de;
    std::string_view tooltip_en;
};
// In the order added, from the right edge leftwards; the separator follows Settings.
const ToolbarEntry& toolbar_entry(Command command);

bool toolbar_enabled(const App& app, Command command);
// Delete and Bake in show for a selection outside the crop tool, whether or not the document still holds the id.
bool toolbar_shows_item_buttons(const App& app);

// Draws the toolbar into a right-to-left row starting at the row's right edge; the row's width is what it used.
void editor_toolbar(Row& row, App& app, AppContext& ctx);
