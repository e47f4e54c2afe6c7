/*
 * Sets the overlay's frame timer and the 1 ms system timer resolution through the tick platform's
 * slots. The current interval, the winmm handles and the resolution flag are kept in appShell, so
 * a repeated call with the same value does nothing.
 */
#include "app/frame_timer.h"

#include "app/app_shell.h"
#include "app/frame_tick.h"

void setFrameTimer(uint32_t ms) {
  if (!appShell.overlayWindow) return;
  uint32_t v = ms;
  if (v > 1000) v = 1000;
  if (v < 7) v = 7;
  // Compared after clamping, so a request for 3 ms and one for 7 ms count as the same interval.
  if (v == appShell.timerIntervalMs) return;
  tickPlatform().setTimer(appShell.overlayWindow, v);
  appShell.timerIntervalMs = v;
}

void setHighTimerResolution(bool on) {
  if (on == appShell.highResTimerOn) return;
  const TickPlatform& p = tickPlatform();
  if (!appShell.winmmModule) {
    appShell.winmmModule = p.loadWinmm();
    if (appShell.winmmModule) {
      appShell.timeBeginPeriodFn = p.findProc(appShell.winmmModule, "timeBeginPeriod");
      appShell.timeEndPeriodFn = p.findProc(appShell.winmmModule, "timeEndPeriod");
    }
  }
  if (on) {
    // Stays off when refused, so the next switch-on tries again.
    if (appShell.timeBeginPeriodFn && p.callTimePeriod(appShell.timeBeginPeriodFn, 1) == 0) {
      appShell.highResTimerOn = true;
    }
    return;
  }
  // timeEndPeriod is called only to pair a timeBeginPeriod that succeeded.
  if (appShell.highResTimerOn && appShell.timeEndPeriodFn) p.callTimePeriod(appShell.timeEndPeriodFn, 1);
  appShell.highResTimerOn = false;
}
