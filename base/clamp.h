#pragma once

// x limited to [0, 1]; a NaN fails both comparisons and comes back unchanged.
inline float clamp01(float x) {
  if (0.0f > x) return 0.0f;
  return 1.0f < x ? 1.0f : x;
}
