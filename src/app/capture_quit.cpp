// The editor's hand-overs to the background side: starting a capture on the tray thread, and quitting.
#include <chrono>

#include "app/app.h"
#include "app/documents.h"
#include "app/persist.h"
#include "app/window.h"
#include "events/exit_hold.h"

namespace {

// The window needs this long to be gone from the screen before the capture grabs it.
constexpr auto HIDE_BEFORE_CAPTURE = std::chrono::milliseconds(280);
// For the capture results and a recording; the tray's own watchdog ends the process 3 s after its Quit, and this
// stays below it. The open entry's writes are not bounded: they hold the exit (exit_hold.h), watchdogs included.
constexpr auto QUIT_WAIT_BUDGET = std::chrono::milliseconds(2500);
constexpr auto EXIT_WATCHDOG = std::chrono::milliseconds(800);

}  // namespace

void start_capture(App& app, AppContext& ctx, TrayCommand command) {
    end_text_edit(app);
    save_current_item(app, ctx);
    const bool was_visible = app.window_visible;
    if (was_visible) {
        app.restore_after_capture = true;
        hide_to_tray(app, ctx);
    }
    if (ctx.host.post_tray_command)
        ctx.host.post_tray_command(command, was_visible ? HIDE_BEFORE_CAPTURE : std::chrono::milliseconds(0));
}

void quit(App& app, AppContext& ctx) {
    if (app.quitting) return;
    {
        // Held from the first hand-over to the last write, so that no watchdog ends the process in a gap between
        // two of them.
        const ExitHold writing;
        end_text_edit(app);
        save_current_item(app, ctx);
        // However slow the disk: an edit cut off here is lost for good. A failed write gets one more try.
        if (app.writer) {
            app.writer->wait_idle();
            collect_written_thumbnails(app, ctx);
            save_current_item(app, ctx);
            app.writer->wait_idle();
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + QUIT_WAIT_BUDGET;
    const auto left = [&] {
        return std::max(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()),
            std::chrono::milliseconds(0));
    };
    if (ctx.host.wait_for_capture_results) (void)ctx.host.wait_for_capture_results(left());
    if (ctx.host.stop_recording_and_wait) (void)ctx.host.stop_recording_and_wait(left());
    set_and_save_settings(settings_clone(app.settings));
    if (ctx.host.remove_tray_icon) ctx.host.remove_tray_icon();
    app.quitting = true;
    ctx.command(ViewportCommand{ViewportCommandKind::Close});
    if (ctx.host.exit_process_after) ctx.host.exit_process_after(EXIT_WATCHDOG);
}
