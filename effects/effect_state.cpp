/*
 * Defines the process-wide EffectState, a clamped smootherstep curve and the reset a pipeline
 * release needs.
 */
#include "effects/effect_state.h"

#include "base/clamp.h"

EffectState effectState;

float smootherstep(float x) {
  const float t = clamp01(x);
  // Example: x = 0.5 gives 0.5; x = 0.25 gives about 0.104.
  return ((6.0f * t - 15.0f) * t + 10.0f) * t * t * t;
}

void resetEffectForPipelineRelease(EffectState& state) {
  MotionProbeState& m = state.motion;
  m.stagingPrimed = false;
  m.stagingIndex = 0;
  m.baselineValid = false;
  m.contentChangedAt = 0;
  m.lastProbeAt = 0;
  SelectionState& sel = state.selection;
  sel.preFrameWanted = false;
  sel.preFrameValid = false;
  sel.preFramePixels.clear();
}
