#include "app/app.h"

#include <imgui.h>

#include <type_traits>
#include <utility>
#include <variant>

#include "events/events.h"
#include "winsys/desktop.h"

namespace {
void request_repaint(void* ctx) { shell_request_repaint(*static_cast<ShellContext*>(ctx)); }
}  // namespace

std::unique_ptr<App> App::create(ShellContext& ctx, bool start_hidden, std::vector<std::filesystem::path> files) {
    // Other threads wake the GUI through this; the shell context lives to the end of the process.
    (void)set_repaint_context(RepaintContext{request_repaint, &ctx});
    auto app = std::make_unique<App>();
    app->settings = get_settings();
    app->start_hidden = start_hidden;
    app->start_files = std::move(files);
    return app;
}

void App::logic(ShellContext& ctx) {
    if (std::exchange(visibility_pending, false) && start_hidden) {
        window_visible = false;
        shell_command(ctx, ViewportCommand{ViewportCommandKind::Visible, 0, 0, false});
    }
    for (Event& event : take_events()) {
        std::visit(
            [&](auto& e) {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, event::Quit>) quit(*this, ctx);
                else if constexpr (std::is_same_v<E, event::ShowEditor> || std::is_same_v<E, event::OpenSettings> ||
                                   std::is_same_v<E, event::Error>)
                    show_main_window(*this, ctx);
                else if constexpr (std::is_same_v<E, event::Captured>) {
                    if (e.open_editor) show_main_window(*this, ctx);
                }
            },
            event);
    }
    // Closing only hides the window: the program lives on in the tray until Quit.
    if (shell_input(ctx).close_requested && !quitting) {
        shell_command(ctx, ViewportCommand{ViewportCommandKind::CancelClose});
        window_visible = false;
        shell_command(ctx, ViewportCommand{ViewportCommandKind::Visible, 0, 0, false});
    }
}

void show_main_window(App& app, ShellContext& ctx) {
    app.window_visible = true;
    shell_command(ctx, ViewportCommand{ViewportCommandKind::Visible, 0, 0, true});
    shell_command(ctx, ViewportCommand{ViewportCommandKind::Minimized, 0, 0, false});
    shell_command(ctx, ViewportCommand{ViewportCommandKind::Focus});
    // A window of a background process may not take the foreground by asking; the viewport commands alone would
    // leave it behind the window the user works in.
    force_foreground(shell_window(ctx));
}

void quit(App& app, ShellContext& ctx) {
    app.quitting = true;
    set_and_save_settings(settings_clone(app.settings));
    shell_command(ctx, ViewportCommand{ViewportCommandKind::Close});
}

void App::ui(ShellContext&) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(237, 238, 242, 255));
    ImGui::Begin("##main", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::End();
    ImGui::PopStyleColor();
}

void App::on_exit() { set_and_save_settings(settings_clone(settings)); }
