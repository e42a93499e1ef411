#pragma once
#include <optional>
#include <string>

// The autostart command stored under the current user's Run key, if any.
std::optional<std::wstring> autostart_value();
// Writes the entry for the running executable, or deletes it; an absent entry counts as deleted.
bool set_autostart(bool enable);
// Rewrites an autostart entry whose program no longer exists; never creates a missing entry.
void refresh_autostart();

// Windows' own switch that lets Print Screen open the Snipping Tool; missing or unreadable counts as on.
bool print_screen_snipping_enabled();
bool set_print_screen_snipping(bool enable);

// Full path of the running executable; empty when it cannot be determined.
std::wstring executable_path();
