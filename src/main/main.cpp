// Process entry: command line, single instance, process-wide state from the settings, then the main window.
#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "app/app_shell.h"
#include "capture_run/capture_run.h"
#include "events/events.h"
#include "hook/hotkeys.h"
#include "hook/keyboard_hook.h"
#include "images/png.h"
#include "main/command_line.h"
#include "main/first_start.h"
#include "settings/hotkey_names.h"
#include "settings/settings.h"
#include "base/ui_lang.h"
#include "tray/tray.h"
#include "tray/tray_commands.h"
#include "tray/tray_window.h"
#include "video/video_flags.h"
#include "winsys/key_name.h"
#include "winsys/registry.h"
#include "winsys/shell.h"

namespace {

constexpr wchar_t MUTEX_NAME[] = L"Lumiwren.SingleInstance";
constexpr wchar_t TRAY_CLASS[] = L"Lumiwren.Tray";
constexpr int HAND_OVER_LOOKUPS = 20;
constexpr auto HAND_OVER_PAUSE = std::chrono::milliseconds(100);
constexpr auto START_COMMAND_DELAY = std::chrono::milliseconds(300);
// The tray window may still be coming up when the start command is due; a command posted to no window is lost.
constexpr auto START_COMMAND_TRAY_WAIT = std::chrono::seconds(5);

std::vector<std::wstring> unicode_arguments() {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> args;
    for (int i = 1; argv && i < count; ++i) args.emplace_back(argv[i]);
    LocalFree(argv);
    return args;
}

// A second instance only passes its command on; its file arguments are dropped.
int hand_over(const CommandLine& line) {
    if (line.background) return 0;
    for (int lookup = 0; lookup < HAND_OVER_LOOKUPS; ++lookup) {
        if (HWND tray = FindWindowW(TRAY_CLASS, nullptr)) {
            DWORD process = 0;
            GetWindowThreadProcessId(tray, &process);
            AllowSetForegroundWindow(process);
            PostMessageW(tray, WM_TRAY_COMMAND, static_cast<WPARAM>(line.command), 0);
            return 0;
        }
        std::this_thread::sleep_for(HAND_OVER_PAUSE);
    }
    return 0;
}

bool uses_print_screen(const Settings& settings) {
    return settings.hotkey_capture.vk == PRINT_SCREEN_VK || settings.hotkey_scroll.vk == PRINT_SCREEN_VK ||
           settings.hotkey_video.vk == PRINT_SCREEN_VK;
}

void post_command_delayed(TrayCommand command) {
    std::this_thread::sleep_for(START_COMMAND_DELAY);
    const auto give_up = std::chrono::steady_clock::now() + START_COMMAND_TRAY_WAIT;
    HWND tray = TRAY_HWND.load();
    while (!tray && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        tray = TRAY_HWND.load();
    }
    if (tray) PostMessageW(tray, WM_TRAY_COMMAND, static_cast<WPARAM>(command), 0);
}

void start_command_thread(TrayCommand command) {
    try {
        std::thread(post_command_delayed, command).detach();
    } catch (const std::system_error&) {
        // No thread for the start command: the program runs on as after a plain start.
    }
}

std::optional<ShellIcon> embedded_icon() {
    HRSRC resource = FindResourceW(nullptr, L"APP_ICON_PNG", RT_RCDATA);
    HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return std::nullopt;
    const std::span data{static_cast<const uint8_t*>(bytes), SizeofResource(nullptr, resource)};
    std::optional<RgbaBitmap> image = read_png(data);
    if (!image) return std::nullopt;
    return ShellIcon{image->width, image->height, std::move(image->pixels)};
}

ShellOptions main_window_options() {
    ShellOptions options;
    options.title = L"Lumiwren";
    options.app_id = L"Lumiwren";
    options.inner_width = 1180;
    options.inner_height = 760;
    options.min_width = 720;
    options.min_height = 460;
    options.drag_and_drop = true;
    options.icon = embedded_icon();
    options.state_file = settings_dir() / "window.ini";
    return options;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    CommandLine line = parse_command_line(unicode_arguments());
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);

    // Held for the whole life of the process and never closed; a failure to create it runs a first instance.
    CreateMutexW(nullptr, FALSE, MUTEX_NAME);
    if (GetLastError() == ERROR_ALREADY_EXISTS) return hand_over(line);

    Settings settings = get_settings();
    UI_LANG.store(choose_ui_lang(settings.lang, GetUserDefaultUILanguage()));
    if (uses_print_screen(settings) && settings.take_print_key && print_screen_snipping_enabled())
        (void)set_print_screen_snipping(false);
    const bool first_start = !settings.welcomed;
    if (first_start) {
        apply_first_start(settings, GetDpiForSystem());
        set_and_save_settings(settings_clone(settings));
    }
    refresh_autostart();

    // Both threads see the key names, the hotkeys and the capture run from their first instruction on.
    set_key_name_lookup(windows_key_name);
    set_hotkeys(settings.hotkey_capture, settings.hotkey_scroll, settings.hotkey_video);
    CAPTURE_RUNNER = run_capture;
    VIDEO_HOOKS.is_recording = is_recording;
    VIDEO_HOOKS.stop_recording = request_stop_recording;
    VIDEO_HOOKS.last_video_path = last_video_path;
    spawn_keyboard_thread();
    spawn_tray_thread(first_start);

    switch (line.command) {
        case TrayCommand::Screenshot:
        case TrayCommand::Scrolling:
        case TrayCommand::ToggleVideo: start_command_thread(line.command); break;
        // Waits in the queue for the application object's first frame.
        case TrayCommand::OpenSettings: send_event(event::OpenSettings{}); break;
        default: break;
    }

    const ShellOptions options = main_window_options();
    StartOptions start = start_options_from(std::move(line));
    const std::string error = run_shell(options, [&start](ShellContext& ctx) {
        return make_shell_app(ctx, start.start_hidden, std::move(start.files));
    });
    // Only a failed shell comes back here; a closed window ends the process inside the shell.
    remove_tray_icon();
    return error.empty() ? 0 : 1;
}
