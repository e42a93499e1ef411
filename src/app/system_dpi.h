#pragma once
// The system DPI, read every frame by the parts of the editor that scale with it; the Windows adapter installs
// GetDpiForSystem, elsewhere it is 96.
#include <cstdint>

using SystemDpiSource = uint32_t (*)();
void set_system_dpi_source(SystemDpiSource source);
// The installed source's answer; 96 when none is installed or it answers 0.
uint32_t system_dpi();
