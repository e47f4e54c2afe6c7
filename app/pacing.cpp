/*
 * Picks the frame timer's interval from the shell and effect state, then sorts intervals into five
 * classes. updateFramePacing sets the timer on every call but logs only when the class changes, so
 * a move within one class (say 14 to 16 ms) stays quiet. The choice itself depends only on its
 * arguments.
 */
#include "app/pacing.h"

#include <cinttypes>
#include <cstdio>

#include "app/app_shell.h"
#include "app/frame_timer.h"
#include "base/log.h"
#include "effects/effect_state.h"

uint32_t choosePacingInterval(const AppShell& shell, const EffectState& state, uint64_t now) {
  // Float literals throughout: a fade or blend stored as exactly 0.999f must
  // compare equal to the bound, not above a double 0.999.
  if (shell.screenshotMode) return 14;
  if (state.lidActive) return 7;
  if (state.focusFade > 0.001f && state.focusFade < 0.999f) return 7;
  const SleepState& sleep = state.sleep;
  // Dispersal runs at 7 ms while wake energy is above 0.08, then at 16 ms.
  if (sleep.dispersing) return sleep.wakeEnergy > 0.08f ? 7 : 16;
  if (sleep.sleeping || sleep.sleepBlend > 0.01f || sleep.deepBlend > 0.01f) return sleep.deepBlend > 0.94f ? 66 : 33;
  if (!state.focusOn) return 250;
  const uint64_t lastMotionAt = state.cursor.lastMotionAt;
  // A zero time means no motion was recorded and counts as recent. With now at 1000, a last motion
  // at 800 gives 7 ms and one at 500 gives 14 ms.
  if (lastMotionAt == 0 || now - lastMotionAt <= 219) return 7;
  if (now - lastMotionAt < 1200) return 14;
  return 20;
}

int32_t pacingClassOf(uint32_t intervalMs) {
  if (intervalMs == 7) return 0;
  if (intervalMs <= 16) return 1;
  if (intervalMs <= 33) return 2;
  // 66 ms falls here; the 250 ms idle interval falls into class 4.
  if (intervalMs < 67) return 3;
  return 4;
}

void updateFramePacing(uint64_t now) {
  const uint32_t interval = choosePacingInterval(appShell, effectState, now);
  setFrameTimer(interval);
  const int32_t cls = pacingClassOf(interval);
  // The class is updated only on a change, so the log line appears once per change.
  if (cls == appShell.pacingClass) return;
  appShell.pacingClass = cls;
  char line[64] = {};
  std::snprintf(line, sizeof(line), "PACING interval=%" PRIu32 " ms", interval);
  writeLog(line);
}
