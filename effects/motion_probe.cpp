/*
 * Judges whether screen content is still from 16 texels on a 4 x 4 grid. On a frame tick with
 * focus on, sleep enabled, a resting cursor and a long enough gap since the last probe,
 * probeContentMotion picks the region and points. It has the GPU copy them into one of two staging
 * textures and reads the other, filled by the previous probe. An unprimed pair only copies, and
 * the first comparison after the baseline is lost only sets it. The result is contentMoving and
 * contentChangedAt in state.motion.
 */
#include "effects/motion_probe.h"

#include <cmath>

#include "base/log.h"
#include "base/settings.h"

namespace {

constexpr uint64_t RestBeforeProbeMs = 699;  // the cursor rests at least 700 ms
constexpr uint64_t ProbeSpacingMs = 359;     // probes at least 360 ms apart

// A window edge as an integer; a value outside the 32-bit range (or a NaN
// from a broken report) must not reach a float-to-int conversion.
int32_t edgeToInt(double v) {
  if (!(v == v)) return 0;
  // Out-of-range doubles are clamped because converting them to int32 is undefined.
  if (v <= -2147483648.0) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

int32_t clampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

uint32_t byteOf(uint64_t word, int i) { return static_cast<uint32_t>((word >> (8 * i)) & 0xFFu); }

}  // namespace

// Example: on 1920 x 1080 with no window shown, the whole output is inset by 160 and 90 px, giving
// 160..1760 by 90..990.
ProbeRegion probeRegion(const SmartTargetState& smart, int32_t W, int32_t H) {
  ProbeRegion r{0, 0, W, H};
  if (smart.window.valid && smart.windowBlend > 0.2f) {
    r.x0 = edgeToInt(std::floor(static_cast<double>(smart.window.left)));
    r.y0 = edgeToInt(std::floor(static_cast<double>(smart.window.top)));
    r.x1 = edgeToInt(std::ceil(static_cast<double>(smart.window.right)));
    r.y1 = edgeToInt(std::ceil(static_cast<double>(smart.window.bottom)));
  }
  r.x0 = clampInt(r.x0, 0, W - 1 > 0 ? W - 1 : 0);
  r.y0 = clampInt(r.y0, 0, H - 1 > 0 ? H - 1 : 0);
  r.x1 = r.x1 < r.x0 + 1 ? r.x0 + 1 : (r.x1 < W ? r.x1 : W);
  r.y1 = r.y1 < r.y0 + 1 ? r.y0 + 1 : (r.y1 < H ? r.y1 : H);
  // A region 95 px wide or less, or 71 px high or less, falls back to the whole output.
  if (r.x1 - r.x0 <= 95 || r.y1 - r.y0 <= 71) r = ProbeRegion{0, 0, W, H};

  const int32_t ix = r.x1 - r.x0 > 59 ? (r.x1 - r.x0) / 12 : 4;
  const int32_t iy = r.y1 - r.y0 > 59 ? (r.y1 - r.y0) / 12 : 4;
  ProbeRegion in;
  in.x0 = r.x0 + ix < r.x1 - 1 ? r.x0 + ix : r.x1 - 1;
  in.y0 = r.y0 + iy < r.y1 - 1 ? r.y0 + iy : r.y1 - 1;
  in.x1 = r.x1 - ix > in.x0 + 1 ? r.x1 - ix : in.x0 + 1;
  in.y1 = r.y1 - iy > in.y0 + 1 ? r.y1 - iy : in.y0 + 1;
  return in;
}

// With an inset 160..1760 wide, the columns fall at 160 + 200 = 360, 760, 1160 and 1560.
void probeSamplePoints(const ProbeRegion& inset, int32_t W, int32_t H, IntPoint points[16]) {
  const int64_t w = static_cast<int64_t>(inset.x1) - inset.x0;
  const int64_t h = static_cast<int64_t>(inset.y1) - inset.y0;
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      int64_t x = inset.x0 + ((2 * i + 1) * w) / 8;
      int64_t y = inset.y0 + ((2 * j + 1) * h) / 8;
      if (x > W - 1) x = W - 1;
      if (y > H - 1) y = H - 1;
      if (x < 0) x = 0;
      if (y < 0) y = 0;
      points[4 * j + i] = IntPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)};
    }
  }
}

// Example: a 4-byte texel whose three colour bytes each moved by 7 adds 21 to the total and counts
// as changed.
TexelComparison compareTexels(const uint64_t before[16], const uint64_t after[16], bool eightByteTexels) {
  TexelComparison c;
  // The fourth byte of a 4-byte texel is alpha, which the desktop leaves
  // meaningless; an 8-byte texel is compared byte by byte, alpha included.
  const int bytes = eightByteTexels ? 8 : 3;
  const uint32_t threshold = eightByteTexels ? 34 : 18;
  for (int k = 0; k < 16; ++k) {
    uint32_t d = 0;
    for (int b = 0; b < bytes; ++b) {
      const int32_t diff = static_cast<int32_t>(byteOf(after[k], b)) - static_cast<int32_t>(byteOf(before[k], b));
      d += static_cast<uint32_t>(diff < 0 ? -diff : diff);
    }
    if (d > threshold) c.changed += 1;
    c.total += d;
  }
  return c;
}

// Two texels that change by 60 each total 120, motion even though only 2 changed.
bool isContentMotion(const TexelComparison& c) { return c.changed > 2 || c.total > 110; }

void probeContentMotion(EffectState& state, const Settings& s, const CaptureView& capture, uint64_t now,
                        const MotionTexelAccess& access) {
  MotionProbeState& m = state.motion;
  if (!state.focusOn) {
    m.baselineValid = false;
    m.contentChangedAt = now;
    return;
  }
  if (!s.sleepEnabled) return;
  const uint64_t lastMotionAt = state.cursor.lastMotionAt;
  if (lastMotionAt == 0 || now - lastMotionAt <= RestBeforeProbeMs) return;
  if (!capture.probeTexturesReady) return;
  if (!capture.frameReady || now - m.lastProbeAt <= ProbeSpacingMs) return;
  m.lastProbeAt = now;

  const int32_t W = capture.output.width;
  const int32_t H = capture.output.height;
  IntPoint points[16];
  probeSamplePoints(probeRegion(state.smart, W, H), W, H, points);
  access.copy(m.stagingIndex, points);
  // After the flip stagingIndex names the texture the previous probe filled.
  m.stagingIndex = 1 - m.stagingIndex;
  if (!m.stagingPrimed) {
    m.stagingPrimed = true;
    return;
  }

  // The other texture, filled by the previous probe: reading it never waits
  // for the copies just issued.
  uint64_t texels[16] = {};
  // On a failed read the snapshot is kept, so the next probe compares against it.
  if (!access.read(m.stagingIndex, texels)) return;
  const TexelComparison c = compareTexels(m.snapshot, texels, capture.eightBytePixels);
  // The snapshot is replaced on every comparison, so each compares two consecutive probes.
  for (int k = 0; k < 16; ++k) m.snapshot[k] = texels[k];
  if (!m.baselineValid) {
    m.baselineValid = true;
    m.contentChangedAt = now;
    m.contentMoving = false;
    return;
  }
  const bool motion = isContentMotion(c);
  if (motion) {
    m.contentChangedAt = now;
    if (!m.contentMoving) writeLog("SLEEP content motion detected");
  } else if (m.contentMoving) {
    // The end of motion also stamps contentChangedAt, so stillness counts from when it stopped.
    m.contentChangedAt = now;
    writeLog("SLEEP content became static");
  }
  m.contentMoving = motion;
}
