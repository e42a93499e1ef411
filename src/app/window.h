#pragma once
// Showing and hiding the main window, starting a capture from it, and quitting.
#include <optional>

#include "app/app_context.h"
#include "tray/tray_command.h"

struct App;

// window.cpp
void show_main_window(App& app, AppContext& ctx);
// Persists, ends text editing and hides the window to the tray (close request, "Send to background").
void hide_to_tray(App& app, AppContext& ctx);
// The window fit after a hidden start: inner size and outer position on the monitor, or none.
struct WindowFit {
    float width = 0, height = 0, x = 0, y = 0;
};
std::optional<WindowFit> window_fit(const FrameInput& input);

// capture_quit.cpp
void start_capture(App& app, AppContext& ctx, TrayCommand command);
void quit(App& app, AppContext& ctx);
