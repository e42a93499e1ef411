#pragma once

// Starts the tray thread "Lumiwren-Tray": the hidden window "Lumiwren.Tray" (TRAY_HWND), the tray icon with its
// tooltip and menu, the registered hotkeys (synchronised at once and then every 3 s) and every capture run.
// first_start: the "running in the background" balloon is shown once the icon is there. Call once, after
// set_hotkeys. Not joined; when the thread or its window cannot be created the program runs without tray and
// TRAY_HWND stays null.
void spawn_tray_thread(bool first_start);

// Deletes the tray icon of TRAY_HWND, from any thread; nothing when there is no tray window.
void remove_tray_icon();
