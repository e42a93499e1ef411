#pragma once
#include <cstdint>

// Waits ms milliseconds on the monotonic clock while translating and dispatching every message of the calling
// thread, so the tray window, the hotkeys and the capture windows stay alive during a capture run's waits. A
// WM_QUIT is posted again (same exit code) for the thread's outer loop and ends the wait at once. During a
// scrolling capture a Done or cancel from the panel ends the wait early too.
void pump_messages_for(uint32_t ms);
