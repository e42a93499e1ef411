#pragma once
#include <windows.h>

#include <atomic>

// The tray thread's hidden window, target of every WM_TRAY_COMMAND; null until that window exists.
inline std::atomic<HWND> TRAY_HWND{nullptr};
