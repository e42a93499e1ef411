#include "tray/tray_command.h"

std::optional<TrayCommand> tray_command_from_byte(uintptr_t value) {
    if (value < 1 || value > 7) return std::nullopt;
    return static_cast<TrayCommand>(value);
}
