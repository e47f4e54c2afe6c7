/*
 * Win32 frame timer: clamps the interval to 7..1000 ms and calls SetTimer only when the interval
 * changes.
 */
#include <windows.h>

#include "app/app_shell.h"
#include "app/frame_timer.h"

void setFrameTimer(uint32_t ms) {
  if (ms < 7) ms = 7;
  if (ms > 1000) ms = 1000;
  if (ms == appShell.timerIntervalMs) return;
  SetTimer(static_cast<HWND>(appShell.overlayWindow), FrameTimerId, ms, nullptr);
  appShell.timerIntervalMs = ms;
}

void setHighTimerResolution(bool on) { (void)on; }
