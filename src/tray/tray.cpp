#include "tray/tray.h"

#include <windows.h>

#include <atomic>
#include <exception>
#include <string>
#include <string_view>
#include <thread>

#include "events/events.h"
#include "tray/registered_hotkeys.h"
#include "base/ui_lang.h"
#include "tray/tray_commands.h"
#include "tray/tray_icon.h"
#include "tray/tray_menu.h"
#include "tray/tray_menu_model.h"
#include "tray/tray_window.h"
#include "winsys/desktop.h"
#include "winsys/thread_name.h"

namespace {

constexpr wchar_t TRAY_CLASS[] = L"Lumiwren.Tray";
constexpr UINT_PTR HOTKEY_SYNC_TIMER = 7;
constexpr UINT HOTKEY_SYNC_INTERVAL_MS = 3000;

// Registered once, before the window exists; 0 until then, and 0 never matches a message we handle.
std::atomic<UINT> TASKBAR_CREATED_MSG{0};

// The window's own state, on the tray thread's stack for the life of the window.
struct TrayWindow {
    TrayClickState clicks;
};
thread_local TrayWindow* TRAY_WINDOW = nullptr;

void report_failure(std::string_view what) {
    send_event(event::Error{std::string(tr("Fehler im Hintergrunddienst: ", "Error in the background service: ")) +
                            std::string(what)});
}

// With icon version 4 the shell puts the event in the low word of lParam; an old shell passes it whole.
void on_tray_icon(HWND tray, LPARAM lparam) {
    if (!TRAY_WINDOW) return;
    switch (tray_icon_action(TRAY_WINDOW->clicks, LOWORD(lparam))) {
        case TrayIconAction::Nothing: break;
        case TrayIconAction::ShowMenu:
            TRAY_WINDOW->clicks.menu_open = true;
            show_tray_menu(tray);
            TRAY_WINDOW->clicks.menu_open = false;
            break;
        case TrayIconAction::ShowEditor: send_event(event::ShowEditor{}); break;
        case TrayIconAction::RevealLastVideo:
            if (auto last_video_path = VIDEO_HOOKS.last_video_path.load())
                if (std::optional<std::filesystem::path> path = last_video_path()) reveal_in_explorer(*path);
            break;
    }
}

void on_hotkey(HWND tray, WPARAM id) {
    switch (id) {
        case 1: dispatch_tray_command(tray, TrayCommand::Screenshot); break;
        case 2: dispatch_tray_command(tray, TrayCommand::Scrolling); break;
        case 3: dispatch_tray_command(tray, TrayCommand::ToggleVideo); break;
        default: break;
    }
}

void on_destroy(HWND tray) {
    // Nothing in the program destroys this window; if it goes anyway, senders must see that nobody listens.
    HWND expected = tray;
    TRAY_HWND.compare_exchange_strong(expected, nullptr);
    delete_tray_icon(tray);
    PostQuitMessage(0);
}

LRESULT handle_message(HWND tray, UINT message, WPARAM wparam, LPARAM lparam) {
    if (const UINT taskbar_created = TASKBAR_CREATED_MSG.load(); taskbar_created != 0 && message == taskbar_created) {
        // Explorer restarted and forgot our icon; the registered hotkeys are not tied to it.
        add_tray_icon(tray);
        return 0;
    }
    switch (message) {
        case WM_TRAY_COMMAND:
            if (std::optional<TrayCommand> command = tray_command_from_byte(wparam))
                dispatch_tray_command(tray, *command);
            return 0;
        case WM_HOTKEY: on_hotkey(tray, wparam); return 0;
        case WM_TRAY_ICON: on_tray_icon(tray, lparam); return 0;
        case WM_TIMER:
            if (wparam != HOTKEY_SYNC_TIMER) break;
            sync_registered_hotkeys(tray);
            return 0;
        // The default would destroy the window while the single-instance mutex stays held: the program would
        // live on without tray, and every later start would hand its command to nobody. A close from outside
        // (a task manager, a script) quits like the menu's Quit instead.
        case WM_CLOSE: dispatch_tray_command(tray, TrayCommand::Quit); return 0;
        case WM_DESTROY: on_destroy(tray); return 0;
        default: break;
    }
    return DefWindowProcW(tray, message, wparam, lparam);
}

// No exception may unwind through the system's frames that called us.
LRESULT CALLBACK tray_wnd_proc(HWND tray, UINT message, WPARAM wparam, LPARAM lparam) {
    try {
        return handle_message(tray, message, wparam, lparam);
    } catch (const std::exception& e) {
        report_failure(e.what());
    } catch (...) {
        report_failure(tr("unbekannter Fehler", "unknown error"));
    }
    return 0;
}

HWND create_tray_window(HINSTANCE module) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = tray_wnd_proc;
    window_class.hInstance = module;
    window_class.lpszClassName = TRAY_CLASS;
    (void)RegisterClassW(&window_class);
    // Style 0 and never shown: a top-level window, not a message-only one, so that FindWindowW of a second
    // instance and the shell's broadcast "TaskbarCreated" both reach it.
    return CreateWindowExW(0, TRAY_CLASS, L"Lumiwren", 0, 0, 0, 0, 0, nullptr, nullptr, module, nullptr);
}

void tray_thread(bool first_start) {
    name_this_thread(L"Lumiwren-Tray");
    HINSTANCE module = GetModuleHandleW(nullptr);
    TASKBAR_CREATED_MSG.exchange(RegisterWindowMessageW(L"TaskbarCreated"));
    TrayWindow window;
    TRAY_WINDOW = &window;
    HWND tray = create_tray_window(module);
    if (!tray) {
        TRAY_WINDOW = nullptr;
        return;
    }
    // Posts queue from here on, before the loop runs: senders may have the window now.
    TRAY_HWND.exchange(tray);
    add_tray_icon(tray);
    sync_registered_hotkeys(tray);
    (void)SetTimer(tray, HOTKEY_SYNC_TIMER, HOTKEY_SYNC_INTERVAL_MS, nullptr);
    if (first_start) post_tray_command(tray, TrayCommand::ShowRunningBalloon);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    TRAY_WINDOW = nullptr;
}

// The window dies with its thread; the handle must not outlive it.
void clear_tray_hwnd() { TRAY_HWND.exchange(nullptr); }

}  // namespace

void spawn_tray_thread(bool first_start) {
    try {
        std::thread([first_start] {
            try {
                tray_thread(first_start);
            } catch (const std::exception& e) {
                report_failure(e.what());
            } catch (...) {
                report_failure(tr("unbekannter Fehler", "unknown error"));
            }
            clear_tray_hwnd();
        }).detach();
    } catch (const std::exception&) {
        // No thread: the program runs without tray window, icon and registered hotkeys.
    }
}

void remove_tray_icon() {
    if (HWND tray = TRAY_HWND.load()) delete_tray_icon(tray);
}
