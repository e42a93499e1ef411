#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "capture/capture_types.h"
#include "settings/settings.h"
#include "tray/tray_command.h"

// The texts of the tray icon and the dispatcher's choice per command, without Win32.

// Four lines: the program's name and the three shortcuts, their names in the current UI language.
std::string tray_tooltip_text(const Settings& settings);

struct BalloonText {
    std::string title;
    std::string text;
};

// The first-start balloon "running in the background" with the screenshot and scrolling shortcuts.
BalloonText running_balloon_text(const Settings& settings);

// What a fixed UTF-16 field of n units (terminating zero included) holds of the text: its first n − 1 units,
// cut without a mark, possibly between the halves of a surrogate pair. Empty for n = 0.
std::u16string wide_field_text(std::string_view utf8, size_t n);

inline constexpr size_t TOOLTIP_UNITS = 128;
inline constexpr size_t BALLOON_TEXT_UNITS = 256;
inline constexpr size_t BALLOON_TITLE_UNITS = 64;

enum class TrayStepKind : uint8_t { RunCapture, StopRecording, ShowEditor, OpenSettings, Quit, ShowBalloon };
struct TrayStep {
    TrayStepKind kind;
    CaptureMode mode{};  // for RunCapture
    friend bool operator==(const TrayStep&, const TrayStep&) = default;
};

// ToggleVideo during a recording (or its countdown) stops it; otherwise each command does the same every time.
TrayStep tray_command_step(TrayCommand command, bool recording);
