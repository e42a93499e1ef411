#include "tray/tray_commands.h"

#include <chrono>
#include <exception>
#include <thread>

#include "events/events.h"
#include "events/exit_hold.h"
#include "settings/settings.h"
#include "tray/tray_icon.h"
#include "tray/tray_model.h"

namespace {

constexpr auto QUIT_WATCHDOG_DELAY = std::chrono::seconds(3);

// A hung window must not keep the process alive, but the editor still writing the open entry is not hung: it
// holds the exit (exit_hold.h) until the files are whole, however slow the disk.
[[noreturn]] void exit_after_3s() {
    sleep_then_wait_for_exit_holds(QUIT_WATCHDOG_DELAY);
    ExitProcess(0);
}

// The watchdog starts first: deleting the icon waits for the shell (seconds when Explorer is busy or hung, about
// two under Wine), and neither that nor the GUI may hold the end of the process back.
void quit(HWND tray) {
    try {
        std::thread(exit_after_3s).detach();
    } catch (const std::exception&) {
        // No watchdog: the GUI's own quit, which has its own watchdog, still ends the process.
    }
    send_event(event::Quit{});
    delete_tray_icon(tray);
}

void show_running_balloon(HWND tray) {
    const BalloonText balloon = running_balloon_text(get_settings());
    show_tray_balloon(tray, balloon.title, balloon.text);
}

}  // namespace

bool is_video_recording() {
    auto is_recording = VIDEO_HOOKS.is_recording.load();
    return is_recording && is_recording();
}

void dispatch_tray_command(HWND tray, TrayCommand command) {
    const TrayStep step = tray_command_step(command, is_video_recording());
    switch (step.kind) {
        case TrayStepKind::RunCapture:
            if (CaptureRunner run = CAPTURE_RUNNER.load()) run(step.mode);
            break;
        case TrayStepKind::StopRecording:
            if (auto stop = VIDEO_HOOKS.stop_recording.load()) stop();
            break;
        case TrayStepKind::ShowEditor: send_event(event::ShowEditor{}); break;
        case TrayStepKind::OpenSettings: send_event(event::OpenSettings{}); break;
        case TrayStepKind::Quit: quit(tray); break;
        case TrayStepKind::ShowBalloon: show_running_balloon(tray); break;
    }
    // After Quit the icon is gone and this fails silently.
    refresh_tray_tooltip(tray);
}
