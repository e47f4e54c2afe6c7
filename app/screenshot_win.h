// Screenshot mode's glue: the keyboard hook and the mode's start and end.
#pragma once

#include <windows.h>

LRESULT CALLBACK keyboardHookProc(int code, WPARAM wParam, LPARAM lParam);
// Freezes the rendered frame and lets the overlay be captured, for 1400 ms
// or, in the long mode, 30000 ms; a running mode is renewed.
void beginScreenshotMode(bool longMode);
// Excludes the overlay from capture again and lets the tick render live.
void endScreenshotMode();
