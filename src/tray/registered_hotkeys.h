#pragma once
#include <windows.h>

// Registers the three hotkeys on the tray window as system hotkeys with ids 1, 2, 3 (screenshot, scrolling,
// video) when they changed since the last call or a registration failed. Tray thread only: at the window's start
// and on every tick of its 3 s sync timer. Failures are not reported; the next tick tries again.
void sync_registered_hotkeys(HWND tray);
