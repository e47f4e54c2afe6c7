#include "effects/effect_state.h"

#include "base/clamp.h"

EffectState effectState;

float smootherstep(float x) {
  const float t = clamp01(x);
  return ((6.0f * t - 15.0f) * t + 10.0f) * t * t * t;
}
