#include "app/app_shell.h"

// Before <windows.h>: GDI's Ellipse function would hide the item kind of that name.
#include "app/app.h"
#include "app/documents.h"
#include "app/fonts.h"
#include "app/system_dpi.h"
#include "app/ui/panels.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <windows.h>

#include <chrono>
#include <new>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include "base/error_texts.h"
#include "base/utf.h"
#include "capture_run/capture_worker_thread.h"
#include "events/exit_hold.h"
#include "hook/hook_mode.h"
#include "hook/hotkeys.h"
#include "images/png.h"
#include "settings/json_text.h"
#include "base/ui_lang.h"
#include "tray/tray.h"
#include "tray/tray_commands.h"
#include "tray/tray_window.h"
#include "winsys/clipboard.h"
#include "winsys/desktop.h"
#include "winsys/folders.h"
#include "winsys/open_dialog.h"
#include "winsys/registry.h"
#include "winsys/save_dialog.h"
#include "winsys/wide_text.h"

namespace {

constexpr auto RECORDING_POLL = std::chrono::milliseconds(20);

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

// The recording runs on the tray thread; its normal stop saves the file and clears the flag when it is done.
bool stop_recording_and_wait(std::chrono::milliseconds timeout) {
    const auto is_recording = VIDEO_HOOKS.is_recording.load();
    if (!is_recording || !is_recording()) return true;
    if (auto stop = VIDEO_HOOKS.stop_recording.load()) stop();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (is_recording()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(RECORDING_POLL);
    }
    return true;
}

std::optional<RgbaBitmap> embedded_logo() {
    HRSRC resource = FindResourceW(nullptr, L"APP_ICON_PNG", RT_RCDATA);
    HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return std::nullopt;
    return read_png(std::span{static_cast<const uint8_t*>(bytes), SizeofResource(nullptr, resource)});
}

// The keyboard's raw input would reach ImGui's backend twice; the editor reads key messages only.
void remove_keyboard_raw_input() {
    RAWINPUTDEVICE device{};
    device.usUsagePage = 1;
    device.usUsage = 6;
    device.dwFlags = RIDEV_REMOVE;
    device.hwndTarget = nullptr;
    (void)RegisterRawInputDevices(&device, 1, sizeof(device));
}

AppHost windows_host(ShellContext& shell) {
    AppHost host;
    host.copy_image_to_clipboard = [](const RgbaBitmap& image) { return copy_image_to_clipboard(image); };
    host.read_clipboard_image = [] { return read_clipboard_image(); };
    host.clipboard_has_content = clipboard_has_content;
    host.save_dialog = [](std::string_view name, const std::optional<std::filesystem::path>& start) {
        return save_dialog(name, start);
    };
    host.open_file_dialog = [&shell](std::string_view title, std::string_view filter_name,
                                     const std::vector<std::string>& extensions,
                                     const std::optional<std::filesystem::path>& start) {
        return open_file_dialog(shell_window(shell), title, filter_name, extensions, start);
    };
    host.pick_folder_dialog = [&shell](const std::optional<std::filesystem::path>& start) {
        return pick_folder_dialog(shell_window(shell), start);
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
            sleep_then_wait_for_exit_holds(delay);
            ExitProcess(0);
        });
    };
    host.shell_open = [](const std::filesystem::path& path) { shell_open(path); };
    host.reveal_in_explorer = [](const std::filesystem::path& path) { reveal_in_explorer(path); };
    host.start_detached = run_detached;
    host.stop_recording_and_wait = stop_recording_and_wait;
    host.wait_for_capture_results = wait_for_capture_workers;
    host.logo_image = embedded_logo;
    host.user_ui_language = [] { return static_cast<uint16_t>(GetUserDefaultUILanguage()); };
    host.default_picture_dir = default_picture_dir;
    host.default_video_dir = default_video_dir;
    return host;
}

struct AppShell final : ShellApp {
    AppContext ctx;  // declared before the App: its texture functions outlive every texture
    std::unique_ptr<App> app;
    std::optional<std::string> shown_title;

    bool before_frame(ShellContext& shell) override {
        const float ppp = shell_input(shell).pixels_per_point;
        if (!ui_fonts_need_rebuild(ppp)) return false;
        try {
            build_ui_fonts(ppp);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    void logic(ShellContext& shell) override {
        ctx.input = shell_input(shell);
        run_logic_guarded(*app, ctx);
    }
    void ui(ShellContext& shell) override {
        ctx.cursor.reset();
        run_ui_guarded(*app, ctx);
        shell_set_cursor(shell, ctx.cursor);
        for (const ViewportCommand& command : ctx.commands) shell_command(shell, command);
        ctx.commands.clear();
        show_title(shell);
    }
    void on_exit() override { app->on_exit(); }

    // "<document> – Lumiwren" in the native title bar (and so in the taskbar and to other programs).
    void show_title(ShellContext& shell) {
        std::string title = app->document ? document_title(*app->document) + " \xE2\x80\x93 Lumiwren" : "Lumiwren";
        if (shown_title == title) return;
        HWND hwnd = static_cast<HWND>(shell_window(shell));
        if (!hwnd) return;
        if (SetWindowTextW(hwnd, wide_from_utf8(title).c_str())) shown_title = std::move(title);
    }
};

}  // namespace

std::unique_ptr<ShellApp> make_shell_app(ShellContext& shell, bool start_hidden,
                                         std::vector<std::filesystem::path> files) {
    remove_keyboard_raw_input();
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
    // The options bar scales its size ranges and blur steps by the system DPI it reads every frame.
    set_system_dpi_source([]() -> uint32_t { return GetDpiForSystem(); });
    result->app = App::create(ctx, start_hidden, std::move(files));
    return result;
}
