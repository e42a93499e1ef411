#pragma once
#include <cstdint>
#include <optional>

// One byte carried in wParam of WM_TRAY_COMMAND; the same values are the command-line start commands.
enum class TrayCommand : uint8_t {
    Screenshot = 1,
    Scrolling = 2,
    ShowEditor = 3,
    Quit = 4,
    OpenSettings = 5,
    ShowRunningBalloon = 6,
    ToggleVideo = 7,
};

// WM_APP + 1, spelled out so portable code can name it without <windows.h>.
inline constexpr unsigned WM_TRAY_COMMAND = 0x8000 + 1;

// None for any byte that is not one of the seven commands (a stray message from another program).
std::optional<TrayCommand> tray_command_from_byte(uintptr_t value);
