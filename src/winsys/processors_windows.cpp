// usable_processors (base/system.h) for Windows, compiled into lw_base with the other Win32 steps of the portable
// services.
#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>

#include "base/system.h"

unsigned usable_processors() {
    DWORD_PTR process_mask = 0, system_mask = 0;
    // Both masks come back 0 when the process has threads in several processor groups (more than 64 processors):
    // then the machine's count is the better guess.
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) && process_mask != 0)
        return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process_mask)));
    return std::max(std::thread::hardware_concurrency(), 1u);
}
