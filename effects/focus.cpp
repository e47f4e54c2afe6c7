#include "effects/focus.h"

#include <cinttypes>
#include <cstdio>

#include "app/app_shell.h"
#include "app/frame_tick.h"
#include "app/frame_timer.h"
#include "base/log.h"
#include "base/settings.h"
#include "effects/semantic_link.h"
#include "gpu/compositor.h"

namespace {

// Shared by both directions of the toggle.
void clearHeldSelectionAndHold(EffectState& state) {
  SelectionState& sel = state.selection;
  sel.rects.clear();
  sel.preFramePixels.clear();
  sel.pending = false;
  sel.preFrameWanted = false;
  sel.preFrameValid = false;
  state.clicks.windowHold.rect.valid = false;
}

void clearSleepAndWake(SleepState& sleep) {
  sleep.sleeping = false;
  sleep.dispersing = false;
  sleep.sleepBlend = 0.0f;
  sleep.deepBlend = 0.0f;
  sleep.sleepAtWake = 0.0f;
  sleep.deepAtWake = 0.0f;
  sleep.wakeProgress = 0.0f;
  sleep.wakeEnergy = 0.0f;
  sleep.sleepStartAt = 0;
  sleep.wakeStartAt = 0;
  sleep.energyLastAt = 0;
}

}  // namespace

void clearDwell(DwellState& dwell) {
  dwell.startAt = 0;
  dwell.qualified = false;
  dwell.element.valid = false;
}

void resetEffectForFocusOn(EffectState& state, IntPoint cursor, IntPoint origin, uint64_t now) {
  CursorState& c = state.cursor;
  c.trailSamplePos = cursor;
  c.lastMotionPos = cursor;
  c.cursorPx = monitorPixels(cursor, origin);
  c.lastTrailAt = 0;
  c.lastScrubAt = 0;
  c.lastMotionAt = now;

  state.trailPoints.clear();
  state.ghosts.clear();
  state.scrubPoints.clear();
  clearHeldSelectionAndHold(state);

  SmartTargetState& smart = state.smart;
  smart.targetBlend = 0.0f;
  smart.windowBlend = 0.0f;
  const FloatPoint m = c.cursorPx;
  smart.rawTarget = AttentionRect{m.x - 8.0f, m.y - 8.0f, m.x + 8.0f, m.y + 8.0f, MouseFallback, false};
  smart.target = smart.rawTarget;
  smart.rawWindow.valid = false;
  smart.window.valid = false;
  smart.lastLoggedWindowWidth = 0;
  smart.lastLoggedWindowHeight = 0;

  state.dwell.anchor = cursor;
  state.dwell.element = AttentionRect{};
  state.dwell.startAt = now;
  state.dwell.qualified = false;

  state.motion.baselineValid = false;
  state.motion.contentMoving = false;
  state.motion.contentChangedAt = now;

  clearSleepAndWake(state.sleep);
}

void resetEffectForFocusOff(EffectState& state) {
  SmartTargetState& smart = state.smart;
  smart.rawTarget.valid = false;
  smart.rawWindow.valid = false;
  smart.windowBlend = 0.0f;

  state.ghosts.clear();
  state.scrubPoints.clear();
  clearHeldSelectionAndHold(state);

  clearDwell(state.dwell);

  clearSleepAndWake(state.sleep);
  state.motion.baselineValid = false;
}

void resetEffectForEmergencyHide(EffectState& state, GpuPipeline& gpu) {
  state.focusOn = false;
  state.focusFade = 0.0f;
  state.lidActive = false;
  state.lidRequestedAt = 0;
  gpu.gpuFailCount = 0;
  gpu.gpuRetryAt = 0;

  state.trailPoints.clear();
  state.ghosts.clear();
  clearHeldSelectionAndHold(state);

  clearDwell(state.dwell);

  SmartTargetState& smart = state.smart;
  smart.targetBlend = 0.0f;
  smart.rawTarget.valid = false;
  smart.windowBlend = 0.0f;
  smart.rawWindow.valid = false;
  smart.window.valid = false;

  clearSleepAndWake(state.sleep);
  state.motion.baselineValid = false;
}

void toggleFocus() {
  if (appShell.safeMode) {
    writeLog("SAFE MODE: Focus toggle blocked");
    return;
  }
  EffectState& state = effectState;
  const TickPlatform& p = tickPlatform();
  state.focusOn = !state.focusOn;
  p.setSemanticActive(state.focusOn);
  // Switching off while the lid effect runs keeps the 1 ms resolution for it.
  setHighTimerResolution(state.focusOn || state.lidActive);
  // Switching off leaves the timer alone: the tick slows it once the fades end.
  if (state.focusOn) setFrameTimer(7);
  writeLog(state.focusOn ? "FOCUS on" : "FOCUS off");

  if (state.focusOn) {
    const IntPoint cursor = p.cursorPos();
    const uint64_t now = p.tickCount();
    const OutputRect& out = gpuPipeline.outputRect;
    resetEffectForFocusOn(state, cursor, IntPoint{out.left, out.top}, now);
    // The next smart-target step reads the shared block at once.
    semanticLink.lastPollAt = 0;
    return;
  }
  resetEffectForFocusOff(state);
  gpuPipeline.gpuFailCount = 0;
  gpuPipeline.gpuRetryAt = 0;
}

void startLidEffect() {
  if (appShell.safeMode) {
    writeLog("SAFE MODE: lid effect blocked");
    return;
  }
  const uint64_t now = tickPlatform().tickCount();
  effectState.lidActive = true;
  effectState.lidRequestedAt = now;
  effectState.lidStartAt = now;
  setHighTimerResolution(true);
  setFrameTimer(7);
  writeLog("LID GPU effect start");
}

void setAtmospherePreset(int32_t preset) {
  int32_t v = preset;
  if (v > 3) v = 3;
  if (v < 0) v = 0;
  settings.preset = static_cast<uint32_t>(v);
  tickPlatform().saveSettings();
  char line[64] = {};
  std::snprintf(line, sizeof(line), "Atmosphere preset=%" PRId32, v);
  writeLog(line);
}
