#include "app/app.h"

#include <imgui.h>

#include <utility>

std::unique_ptr<App> App::create(ShellContext&, bool start_hidden, std::vector<std::filesystem::path> files) {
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
