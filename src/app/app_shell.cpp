#include "app/app_shell.h"

// Before <windows.h>: GDI's Ellipse function would hide the item kind of that name.
#include "app/app.h"

#include <windows.h>

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>
#include "hook/hook_mode.h"
#include "hook/hotkeys.h"
#include "tray/tray.h"
#include "tray/tray_window.h"
#include "winsys/clipboard.h"
#include "winsys/desktop.h"
#include "winsys/registry.h"
#include "winsys/save_dialog.h"

namespace {

// A thread the system refuses is a job not done: the callers' work is only ever a convenience (a clipboard copy,
// a delayed post, a watchdog), so it is dropped rather than run on the GUI thread.
void run_detached(std::function<void()> job) {
    try {
        std::thread([job = std::move(job)] {
            try {
                job();
            } catch (...) {
            }
        }).detach();
    } catch (const std::system_error&) {
    }
}

bool clipboard_has_content() {
    static const UINT png_format = RegisterClipboardFormatW(L"PNG");
    return IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_DIB) ||
           IsClipboardFormatAvailable(CF_DIBV5) || (png_format && IsClipboardFormatAvailable(png_format));
}

AppHost windows_host(ShellContext& shell) {
    AppHost host;
    host.copy_image_to_clipboard = [](const RgbaBitmap& image) { return copy_image_to_clipboard(image); };
    host.read_clipboard_image = [] { return read_clipboard_image(); };
    host.clipboard_has_content = clipboard_has_content;
    host.save_dialog = [](std::string_view name, const std::optional<std::filesystem::path>& start) {
        return save_dialog(name, start);
    };
    host.autostart_present = [] { return autostart_value().has_value(); };
    host.print_screen_snipping_enabled = [] { return print_screen_snipping_enabled(); };
    host.set_autostart = [](bool on) { return set_autostart(on); };
    host.set_print_screen_snipping = [](bool on) { return set_print_screen_snipping(on); };
    host.set_hotkeys = [](const Hotkey& a, const Hotkey& b, const Hotkey& c) { set_hotkeys(a, b, c); };
    host.set_hook_mode = [](uint8_t mode) { set_hook_mode(static_cast<HookMode>(mode)); };
    host.post_tray_command = [](TrayCommand command, std::chrono::milliseconds delay) {
        run_detached([command, delay] {
            if (delay.count() > 0) std::this_thread::sleep_for(delay);
            if (HWND tray = TRAY_HWND.load()) post_tray_command(tray, command);
        });
    };
    host.remove_tray_icon = [] { remove_tray_icon(); };
    host.show_window_natively = [&shell] {
        HWND hwnd = static_cast<HWND>(shell_window(shell));
        if (!hwnd) return;
        ShowWindow(hwnd, SW_SHOW);
        // A window of a background process may not take the foreground by asking.
        force_foreground(hwnd);
    };
    host.exit_process_after = [](std::chrono::milliseconds delay) {
        run_detached([delay] {
            std::this_thread::sleep_for(delay);
            ExitProcess(0);
        });
    };
    host.shell_open = [](const std::filesystem::path& path) { shell_open(path); };
    host.reveal_in_explorer = [](const std::filesystem::path& path) { reveal_in_explorer(path); };
    host.start_detached = run_detached;
    return host;
}

struct AppShell final : ShellApp {
    AppContext ctx;  // declared before the App: its texture functions outlive every texture
    std::unique_ptr<App> app;

    void logic(ShellContext& shell) override {
        ctx.input = shell_input(shell);
        app->logic(ctx);
    }
    void ui(ShellContext& shell) override {
        ctx.cursor.reset();
        app->ui(ctx);
        shell_set_cursor(shell, ctx.cursor);
        for (const ViewportCommand& command : ctx.commands) shell_command(shell, command);
        ctx.commands.clear();
    }
    void on_exit() override { app->on_exit(); }
};

}  // namespace

std::unique_ptr<ShellApp> make_shell_app(ShellContext& shell, bool start_hidden,
                                         std::vector<std::filesystem::path> files) {
    auto result = std::make_unique<AppShell>();
    AppContext& ctx = result->ctx;
    ctx.input = shell_input(shell);
    ctx.request_repaint = [&shell](std::chrono::nanoseconds delay) { shell_request_repaint(shell, delay); };
    ctx.textures.upload = [&shell](const std::string&, uint32_t width, uint32_t height, const uint8_t* rgba,
                                   bool premultiply) -> ImTextureID {
        return shell_upload_texture(shell, width, height, rgba, premultiply);
    };
    ctx.textures.release = [&shell](ImTextureID texture) { shell_release_texture(shell, texture); };
    ctx.textures.premultiplied_blend = shell_premultiplied_blend;
    ctx.host = windows_host(shell);
    result->app = App::create(ctx, start_hidden, std::move(files));
    return result;
}
