// The low-level mouse hook.
#pragma once

#include <windows.h>

// Hands each event to the click memory and passes it on unchanged.
LRESULT CALLBACK mouseHookProc(int code, WPARAM wParam, LPARAM lParam);
