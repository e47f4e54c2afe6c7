/*
 * Resets the effect state for focus on, focus off and the emergency hide, and clears a dwell.
 * Focus on seeds the cursor record, the attention target, the dwell and the probe's clock from the
 * cursor and empties every residual list; focus off and the hide clear less. Every path clears
 * held selections, the window hold and the sleep state.
 */
#include "effects/focus.h"

#include "effects/sleep.h"

namespace {

// Shared by both directions of the toggle.
void clearHeldSelectionAndHold(EffectState& state) {
  // Drops held selection rectangles, a pending drag, any pre-frame and the window hold; the
  // emergency hide uses it too.
  SelectionState& sel = state.selection;
  sel.rects.clear();
  sel.preFramePixels.clear();
  sel.pending = false;
  sel.preFrameWanted = false;
  sel.preFrameValid = false;
  state.clicks.windowHold.rect.valid = false;
}

}  // namespace

void clearDwell(DwellState& dwell) {
  // startAt 0 is the mark updateDwell restarts from; the element keeps its edges and is only
  // marked invalid.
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
  // Counted as motion now, so the probe waits out its rest from the toggle, not from a stale move.
  c.lastMotionAt = now;

  state.trailPoints.clear();
  state.ghosts.clear();
  state.scrubPoints.clear();
  clearHeldSelectionAndHold(state);

  SmartTargetState& smart = state.smart;
  smart.targetBlend = 0.0f;
  smart.windowBlend = 0.0f;
  const FloatPoint m = c.cursorPx;
  // The invalid 16 x 16 px fallback box, so the smoothed target starts on the cursor.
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

void resetEffectForEmergencyHide(EffectState& state) {
  state.focusOn = false;
  state.focusFade = 0.0f;
  state.lidActive = false;
  state.lidRequestedAt = 0;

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
