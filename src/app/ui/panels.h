#pragma once
// What every panel and dialog of the main window shares. The panels themselves stand in their own headers
// (top_panel.h, bottom_bar.h, history_strip.h, welcome.h, dialogs.h); the window driver (window_driver.cpp) draws
// them into the regions it prepared. A dialog's content only sets close (its OK or Done button, or its key); the
// driver then clears the App field that keeps it open.
#include <cstdint>

#include "app/app_context.h"

struct App;

// One frame's logic and ui as the shell runs them (window_driver.cpp): any exception ends the action it cut off
// with the error dialog (not enough memory: a status line), and the program goes on with the next frame.
void run_logic_guarded(App& app, AppContext& ctx);
void run_ui_guarded(App& app, AppContext& ctx);

// Removes the first press of the virtual key from this frame's key presses and says whether there was one: a key
// a dialog acts on belongs to it and does not reach the shortcuts too.
bool take_key_press(AppContext& ctx, uint32_t vk);
