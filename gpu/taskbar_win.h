// The shell's taskbar, which the overlay's z-order guard keeps below it. A
// free function of its own, so that a test build can link its own lookup in
// its place and make taskbars come and go.
#pragma once

#include <windows.h>

// The taskbar window of the shell that runs now; null while none shows one.
HWND platformFindTaskbar();
