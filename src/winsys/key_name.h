#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The name Windows gives the key vk in the system's keyboard layout and language (not the UI language), as
// UTF-8; none when Windows has no name for it. A KeyNameLookup for set_key_name_lookup.
std::optional<std::string> windows_key_name(uint32_t vk);
