#include "main/first_start.h"

#include <cmath>

#include "settings/settings.h"

void apply_first_start(Settings& settings, uint32_t system_dpi) {
    settings.welcomed = true;
    const float scale = static_cast<float>(system_dpi) / 96.0f;
    // Slightly enlarged systems (105 DPI) keep the sizes: a 6 px pen would only become 7 px.
    if (!(scale > 1.1f)) return;
    for (float* size : {&settings.width, &settings.hl_width, &settings.text_size}) *size = std::round(*size * scale);
}
