#include "app/mouse_hook.h"

#include "app/app_shell.h"
#include "app/frame_tick.h"
#include "app/frame_timer.h"
#include "base/settings.h"
#include "effects/effect_state.h"
#include "gpu/compositor.h"

MouseHookOutcome handleMouseEvent(uint32_t message, IntPoint pt, const DoubleClickRules& rules) {
  MouseHookOutcome outcome;
  if (!appShell.overlayWindow) return outcome;

  // Motion brings the timer to its fastest interval at once; without a
  // pipeline there is nothing to draw, so the machine is not woken for it.
  if (message == MouseMoveMessage && effectState.focusOn && appShell.timerIntervalMs >= 8 && gpuPipeline.gpuReady) {
    setFrameTimer(7);
  }

  if (appShell.screenshotMode) {
    outcome.postScreenshotEnd =
        appShell.screenshotLong && (message == LeftButtonUpMessage || message == RightButtonUpMessage);
    return outcome;
  }

  // Only a released button is timed; the hook sees every motion and need not
  // read the clock for it.
  const uint64_t now = message == LeftButtonUpMessage ? tickPlatform().tickCount() : 0;
  rememberMouseEvent(effectState, settings, gpuPipeline.outputRect, message, pt, rules, now);
  return outcome;
}
