/*
 * Runs the main window's life from creation through its frames to exit. Each frame, logic takes
 * the waiting events and queues viewport commands, which the shell receives in order after ui has
 * drawn. Showing, hiding and quitting keep the App's flags in step with those commands, and
 * settings are saved on quitting and again when the loop ends.
 */
#include "app/app.h"

#include <imgui.h>

#include <type_traits>
#include <utility>
#include <variant>

#include "events/events.h"

namespace {
// The cast is unchecked: ctx must be the AppContext registered in App::create.
void request_repaint(void* ctx) { static_cast<AppContext*>(ctx)->repaint(); }
}  // namespace

std::unique_ptr<App> App::create(AppContext& ctx, bool start_hidden, std::vector<std::filesystem::path> files) {
    // Other threads wake the GUI through this; the context lives to the end of the process.
    (void)set_repaint_context(RepaintContext{request_repaint, &ctx});
    auto app = std::make_unique<App>();
    app->settings = get_settings();
    app->start_hidden = start_hidden;
    app->window_visible = !start_hidden;
    app->fit_window_on_show = start_hidden;
    app->files = std::move(files);
    return app;
}

void App::logic(AppContext& ctx) {
    PIXELS_PER_POINT = ctx.input.pixels_per_point;
    // The exchange stands first so that the flag is cleared on the first frame even when the
    // window starts visible. Hiding before the events are handled lets an event of the same frame
    // show the window again, since its command is queued later.
    if (std::exchange(hide_pending, false) && start_hidden) {
        window_visible = false;
        ctx.command(ViewportCommand{ViewportCommandKind::Visible, 0, 0, false});
    }
    for (Event& event : take_events()) {
        std::visit(
            [&](auto& e) {
                using E = std::decay_t<decltype(e)>;
                // Handled before the close check below, so a close request arriving in the same
                // frame is no longer cancelled.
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
    if (ctx.input.close_requested && !quitting) {
        ctx.command(ViewportCommand{ViewportCommandKind::CancelClose});
        window_visible = false;
        ctx.command(ViewportCommand{ViewportCommandKind::Visible, 0, 0, false});
    }
}

void show_main_window(App& app, AppContext& ctx) {
    app.window_visible = true;
    ctx.command(ViewportCommand{ViewportCommandKind::Visible, 0, 0, true});
    ctx.command(ViewportCommand{ViewportCommandKind::Minimized, 0, 0, false});
    ctx.command(ViewportCommand{ViewportCommandKind::Focus});
    // This runs at once, whereas the commands above wait until the frame is over.
    if (ctx.host.show_window_natively) ctx.host.show_window_natively();
}

void quit(App& app, AppContext& ctx) {
    // Set before Close is queued: if that comes back as a close request, logic must not turn it
    // into hiding.
    app.quitting = true;
    set_and_save_settings(settings_clone(app.settings));
    ctx.command(ViewportCommand{ViewportCommandKind::Close});
}

void App::ui(AppContext&) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // Position and size apply to the next Begin, so they are set again each frame and follow the
    // viewport when it is resized.
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(237, 238, 242, 255));
    ImGui::Begin("##main", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    // ImGui needs End after each Begin, whatever Begin returned, and the pushed colour has to be
    // popped as well.
    ImGui::End();
    ImGui::PopStyleColor();
}

void App::on_exit() { set_and_save_settings(settings_clone(settings)); }
