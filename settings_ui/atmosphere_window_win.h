// The atmosphere and scrub settings window.
#pragma once

#include <windows.h>

LRESULT CALLBACK atmosphereSettingsWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Opens the window with the program's icon, or raises it when it is open.
void openAtmosphereSettingsWindow(void* appIcon);
