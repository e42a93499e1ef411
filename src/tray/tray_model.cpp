/*
 * Turns settings and tray commands into plain values: texts for the icon and its balloon, and the
 * step a command leads to. The functions keep no state and carry out nothing themselves, so the
 * result depends on the arguments and, for the texts, on the UI language at the time of the call.
 */
#include "tray/tray_model.h"

#include <cassert>

#include "base/utf.h"
#include "settings/hotkey_names.h"
#include "settings/json_text.h"
#include "base/ui_lang.h"

std::string tray_tooltip_text(const Settings& settings) {
    // The three words are the same in both languages; only the shortcut names follow the UI language.
    return "Lumiwren\nScreenshot: " + hotkey_display_name(settings.hotkey_capture) +
           "\nScrolling: " + hotkey_display_name(settings.hotkey_scroll) +
           "\nVideo: " + hotkey_display_name(settings.hotkey_video);
}

BalloonText running_balloon_text(const Settings& settings) {
    return {.title = std::string(tr("Lumiwren läuft im Hintergrund", "Lumiwren is running in the background")),
            .text = "Screenshot: " + hotkey_display_name(settings.hotkey_capture) + '\n' +
                    std::string(tr("Scrolling-Screenshot", "Scrolling screenshot")) + ": " +
                    hotkey_display_name(settings.hotkey_scroll)};
}

std::u16string wide_field_text(std::string_view utf8, size_t n) {
    std::u16string text = utf16_from_utf8(utf8);
    // Must come before the subtraction below: with n = 0, n - 1 wraps to the largest size_t and
    // the text would come back uncut.
    if (n == 0) return {};
    // Counted after the conversion, in UTF-16 units: with n = 4, "Video" becomes "Vid" and one
    // unit stays free for the terminating zero.
    if (text.size() > n - 1) text.resize(n - 1);
    return text;
}

TrayStep tray_command_step(TrayCommand command, bool recording) {
    switch (command) {
        case TrayCommand::Screenshot: return {TrayStepKind::RunCapture, CaptureMode::Screenshot};
        case TrayCommand::Scrolling: return {TrayStepKind::RunCapture, CaptureMode::Scrolling};
        case TrayCommand::ShowEditor: return {TrayStepKind::ShowEditor};
        case TrayCommand::Quit: return {TrayStepKind::Quit};
        case TrayCommand::OpenSettings: return {TrayStepKind::OpenSettings};
        case TrayCommand::ShowRunningBalloon: return {TrayStepKind::ShowBalloon};
        case TrayCommand::ToggleVideo:
            return recording ? TrayStep{TrayStepKind::StopRecording}
                             : TrayStep{TrayStepKind::RunCapture, CaptureMode::Video};
    }
    // Reached only by a value that matches no case; with NDEBUG the assert is gone and such a
    // command shows the editor.
    assert(!"tray_command_step takes only the seven commands that tray_command_from_byte lets through");
    return {TrayStepKind::ShowEditor};
}
