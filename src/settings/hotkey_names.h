#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

// The text every place shows for a shortcut, in the current UI language: "Strg+Umschalt+S", "Ctrl+Shift+S".
// Modifiers come in the order Ctrl, Alt, Shift, Win; a key without a name becomes "#" and its code ("Ctrl+#255").
std::string hotkey_display_name(const Hotkey& hotkey);

// The name the system gives a key that has no name of our own, in the keyboard layout's language; none when it
// has none. The Windows build installs one at start; without one every such key is "#" and its code.
using KeyNameLookup = std::optional<std::string> (*)(uint32_t vk);
void set_key_name_lookup(KeyNameLookup lookup);

// The key parameter the system's name lookup takes: the scan code in bits 16 to 23, and bit 24 for the keys that
// share their scan code with a number-pad key (arrows, Home, End, Page Up/Down, Insert, Delete), the Windows keys,
// the pad's divide key and Num Lock, so that they get their own names.
int32_t key_name_param(uint32_t vk, uint32_t scan_code);
