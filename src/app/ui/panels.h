#pragma once
// The contents of the main window's panels and dialogs, drawn by the window driver (window.cpp) into the region
// it prepared. A dialog's content only sets close (its OK or Done button, or its key); the driver then clears the
// App field that keeps it open.
#include <string>

#include "app/app.h"

void top_panel_ui(App& app, AppContext& ctx);
void bottom_panel_ui(App& app, AppContext& ctx);
void history_strip_ui(App& app, AppContext& ctx);
void central_panel_ui(App& app, AppContext& ctx);
// The canvas of the open image, run by the central panel while a document is open.
void canvas_ui(App& app, AppContext& ctx);

void error_modal_content(App& app, AppContext& ctx, const std::string& message, bool& close);
void about_modal_content(App& app, AppContext& ctx, bool& close);
void settings_modal_content(App& app, AppContext& ctx, bool& close);

// Removes the first press of the virtual key from this frame's key presses and says whether there was one: a key
// a dialog acts on belongs to it and does not reach the shortcuts too.
bool take_key_press(AppContext& ctx, uint32_t vk);
