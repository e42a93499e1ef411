#pragma once
#include <windows.h>

#include <cstdint>

#include "settings/settings.h"

// Starts the keyboard thread "Lumiwren-Tastatur": it installs the low-level keyboard hook for the whole desktop,
// replaces it with a fresh one every 20 s (Windows silently drops a hook that once answered too slowly) and runs
// its message loop for the life of the process. Call once, after set_hotkeys. Not joined; when the thread cannot
// start, only the registered hotkeys remain. A failed installation is reported as Event::Error.
void spawn_keyboard_thread();

// The low-level keyboard hook procedure; public so a test can see what the system calls.
LRESULT CALLBACK keyboard_hook_proc(int code, WPARAM wparam, LPARAM lparam);

// vk with the modifiers held now, as GetAsyncKeyState reports them (either Windows key counts as win).
Hotkey current_key_state(uint32_t vk);

// One key-down and key-up of DUMMY_VK through SendInput.
void send_dummy_key();
