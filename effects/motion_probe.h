// The content-motion probe: whether the screen content under the overlay is
// still or changing, from 16 texels sampled at most every 360 ms.
#pragma once

#include <cstdint>

#include "effects/capture_view.h"
#include "effects/effect_state.h"

struct Settings;

// A rectangle of output pixels, end exclusive.
struct ProbeRegion {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;
};

// The region the probe samples on an output of W x H pixels: the smoothed
// window context when it is shown and large enough, else the whole output,
// then inset by a twelfth (4 px on sides of 59 px or less).
ProbeRegion probeRegion(const SmartTargetState& smart, int32_t W, int32_t H);
// The 4 x 4 sample points at 1/8, 3/8, 5/8 and 7/8 of the inset region,
// row by row, clamped to the output.
void probeSamplePoints(const ProbeRegion& inset, int32_t W, int32_t H, IntPoint points[16]);

struct TexelComparison {
  int32_t changed = 0;  // texels whose difference passed the format's threshold
  uint32_t total = 0;   // sum of all differences
};
// Byte-wise differences of two snapshots: 4-byte texels compare their three
// colour bytes (changed above 18), 8-byte texels all eight (changed above 34).
TexelComparison compareTexels(const uint64_t before[16], const uint64_t after[16], bool eightByteTexels);
// More than 2 changed texels, or a total difference above 110.
bool isContentMotion(const TexelComparison& c);

// The GPU's side of the probe: copies the texels at the 16 points (output
// pixels, row by row) of the newest frame into the given staging texture;
// reads the 16 texels of the other one back into the low bytes of zeroed
// words (false when it cannot be mapped).
struct MotionTexelAccess {
  void (*copy)(int32_t stagingIndex, const IntPoint* points);
  bool (*read)(int32_t stagingIndex, uint64_t* texels);
};

// The frame-tick step: at most every 360 ms, once the mouse has rested,
// copies this frame's sample texels and compares the previous copy with the
// snapshot before it.
void probeContentMotion(EffectState& state, const Settings& s, const CaptureView& capture, uint64_t now,
                        const MotionTexelAccess& texels);
