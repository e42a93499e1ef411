#pragma once
#include <cstdint>

struct Settings;

// The very first start: marks the settings as welcomed and scales the drawing sizes to a high-DPI system.
void apply_first_start(Settings& settings, uint32_t system_dpi);
