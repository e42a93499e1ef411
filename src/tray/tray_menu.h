#pragma once
#include <windows.h>

// Shows the tray menu at the cursor and carries out the chosen item. Returns when the menu has closed; the
// commands it posts run from the tray loop after that. Tray thread only.
void show_tray_menu(HWND tray);
