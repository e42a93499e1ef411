// Showing and hiding the main window, and fitting it to its monitor after a hidden start.
#include "app/window.h"

#include <algorithm>

#include "app/app.h"
#include "app/documents.h"
#include "app/persist.h"
#include "hook/hook_mode.h"

namespace {

constexpr float FIT_MIN_WIDTH = 900, FIT_MIN_HEIGHT = 560;
constexpr float FIT_MAX_WIDTH = 1180, FIT_MAX_HEIGHT = 760;

}  // namespace

std::optional<WindowFit> window_fit(const FrameInput& input) {
    if (!input.monitor_size) return std::nullopt;
    if (input.inner_width >= FIT_MIN_WIDTH && input.inner_height >= FIT_MIN_HEIGHT) return std::nullopt;
    const auto [monitor_width, monitor_height] = *input.monitor_size;
    WindowFit fit;
    fit.width = std::min(monitor_width * 0.9f, FIT_MAX_WIDTH);
    fit.height = std::min(monitor_height * 0.85f, FIT_MAX_HEIGHT);
    fit.x = input.monitor_x + (monitor_width - fit.width) / 2;
    fit.y = input.monitor_y + (monitor_height - fit.height) / 2;
    return fit;
}

void show_main_window(App& app, AppContext& ctx) {
    app.window_visible = true;
    if (std::exchange(app.fit_window_on_show, false)) app.window_fit_request = true;
    ctx.command(ViewportCommand{ViewportCommandKind::Visible, 0, 0, true});
    ctx.command(ViewportCommand{ViewportCommandKind::Minimized, 0, 0, false});
    ctx.command(ViewportCommand{ViewportCommandKind::Focus});
    if (ctx.host.show_window_natively) ctx.host.show_window_natively();
    ctx.repaint();
}

void hide_to_tray(App& app, AppContext& ctx) {
    // Typed text first: persisting before it ends would drop a text the document was never marked dirty for.
    end_text_edit(app);
    // The hook records a chord wherever it is typed: with its prompt out of sight, the next key pressed in another
    // program would silently become a global shortcut.
    if (app.recording_hotkey) {
        if (ctx.host.set_hook_mode) ctx.host.set_hook_mode(static_cast<uint8_t>(HookMode::Idle));
        app.recording_hotkey.reset();
    }
    save_current_item(app, ctx);
    app.window_visible = false;
    ctx.command(ViewportCommand{ViewportCommandKind::Visible, 0, 0, false});
}
