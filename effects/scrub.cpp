#include "effects/scrub.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "base/log.h"
#include "base/settings.h"

namespace {

constexpr uint64_t ScrubSpacingMs = 44;  // updates at least 45 ms apart
constexpr float MinSearchRadiusPx = 12.0f;

// Life of a point of the given heat. Taken in double from both unsigned
// values, so a maximum below residualMs shortens the hold as heat grows.
uint32_t holdFor(float heat, const Settings& s) {
  const double r = static_cast<double>(s.residualMs);
  const double m = static_cast<double>(s.scrubMaxHoldMs);
  const long v = std::lround(r + static_cast<double>(heat) * (m - r));
  return v < 0 ? 0u : static_cast<uint32_t>(v);
}

void logHeatLine(const char* mark, uint32_t holdMs) {
  char line[80] = {};
  std::snprintf(line, sizeof(line), "SCRUB heat %s hold=%" PRIu32 " ms", mark, holdMs);
  writeLog(line);
}

}  // namespace

void updateScrubHeat(EffectState& state, const Settings& s, uint64_t now) {
  CursorState& cursor = state.cursor;
  if (!state.focusOn || !s.scrubEnabled || state.sleep.sleeping) return;
  if (now - cursor.lastScrubAt <= ScrubSpacingMs) return;
  cursor.lastScrubAt = now;

  float radius = 0.62f * s.scrubRadiusPx;
  if (!(radius > MinSearchRadiusPx)) radius = MinSearchRadiusPx;
  const FloatPoint c = cursor.cursorPx;
  std::vector<HeatPoint>& points = state.scrubPoints;

  // The earliest of equally near points wins; one exactly at the radius is
  // outside.
  HeatPoint* chosen = nullptr;
  float best = 1e9f;
  for (HeatPoint& p : points) {
    const float dx = p.x - c.x;
    const float dy = p.y - c.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d < radius && d < best) {
      best = d;
      chosen = &p;
    }
  }

  if (chosen) {
    HeatPoint& p = *chosen;
    p.x = 0.78f * p.x + 0.22f * c.x;
    p.y = 0.78f * p.y + 0.22f * c.y;
    p.tick = now;
    const float old = p.heat;
    p.heat = std::fmin(old + s.scrubGain, 1.0f);
    p.holdMs = holdFor(p.heat, s);
    if (old < 0.5f && p.heat >= 0.5f) logHeatLine("50%", p.holdMs);
    if (old < 0.9f && p.heat >= 0.9f) logHeatLine("90%", p.holdMs);
    return;
  }

  float heat = s.scrubGain * 0.42f;
  if (heat < 0.02f) {
    heat = 0.02f;
  } else if (heat > 0.45f) {
    heat = 0.45f;
  }
  points.push_back(HeatPoint{c.x, c.y, heat, now, holdFor(heat, s)});
  if (points.size() <= MaxHeatPoints) return;
  // The coolest goes, the earliest of equally cool ones; it may be the new
  // point itself.
  std::size_t coolest = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (points[i].heat < points[coolest].heat) coolest = i;
  }
  points.erase(points.begin() + static_cast<std::ptrdiff_t>(coolest));
}
