#include "app/system_dpi.h"

#include <atomic>

namespace {

// Installed once by the shell before the first frame and read by every frame after: an atomic keeps that safe
// whichever thread installs it.
std::atomic<SystemDpiSource> DPI_SOURCE{nullptr};

}  // namespace

void set_system_dpi_source(SystemDpiSource source) { DPI_SOURCE.store(source); }

uint32_t system_dpi() {
    const SystemDpiSource source = DPI_SOURCE.load();
    const uint32_t dpi = source ? source() : 96;
    return dpi ? dpi : 96;
}
