#pragma once
// The top panel: the editor toolbar at the right end, the top bar from the left. The bar picks one of five layout
// steps from the widths it remembered drawing each step with, and learns the width of the step it draws.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "app/app.h"
#include "app/ui/widgets.h"

// The tool that keys the remembered widths: the options' tool, Select where there are none.
Tool bar_tool(const App& app);
// The first of steps 0-3 that is unknown or fits width_pt (an exact fit counts), else 4; 0 while nothing is known.
uint8_t choose_step(const std::map<std::pair<uint8_t, uint8_t>, float>& widths, Tool tool, float width_pt);
// Stores the width the bar used; true when the frame should be drawn again (a new key, or a change above 0.5 pt).
bool store_bar_width(std::map<std::pair<uint8_t, uint8_t>, float>& widths, uint8_t step, Tool tool, float used_pt);

// "New screenshot (Print Screen)": the capture button's tooltip with its hotkey; slot 0 screenshot, 1 scrolling,
// 2 video.
std::string capture_tooltip(uint8_t slot, const Settings& settings);

// The Menu button (the logo); its drop-down is the main menu's.
void main_menu_button(Row& row, App& app, AppContext& ctx);
void top_bar_ui(Row& row, App& app, AppContext& ctx, uint8_t step);
// The panel's content at the cursor, across the width still available; it takes one 30 pt row.
void top_panel_content(App& app, AppContext& ctx);
