#pragma once
#include <filesystem>
#include <memory>
#include <vector>

#include "settings/settings.h"
#include "winsys/shell.h"

// The application object the shell calls every frame. The editor grows here; for now it keeps the contract the
// rest of the program relies on: a hidden start, showing the window for the events that ask for it, hiding
// instead of closing, Quit, and saving the settings at exit.
struct App final : ShellApp {
    Settings settings;
    bool visibility_pending = true;
    bool start_hidden = false;
    bool window_visible = true;
    bool quitting = false;
    std::vector<std::filesystem::path> start_files;

    static std::unique_ptr<App> create(ShellContext& ctx, bool start_hidden, std::vector<std::filesystem::path> files);

    void logic(ShellContext& ctx) override;
    void ui(ShellContext& ctx) override;
    void on_exit() override;
};

void show_main_window(App& app, ShellContext& ctx);
void quit(App& app, ShellContext& ctx);
