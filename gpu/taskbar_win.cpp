/*
 * Looks up the running shell's taskbar window by its class name.
 */
#include "gpu/taskbar_win.h"

HWND platformFindTaskbar() { return FindWindowW(L"Shell_TrayWnd", nullptr); }
