// Trail points and ghost rectangles: what the effect remembers of recent
// attention, and the one place where expired residuals of every kind go.
#include "effects/residuals.h"

#include <algorithm>

#include "effects/smart_target.h"

namespace {

template <typename T>
void keepNewest(std::vector<T>& v, std::size_t n) {
  // Erases from the front, the oldest, as pushes append: a 17th trail point drops the first.
  if (v.size() > n) v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() - n));
}

template <typename T, typename Expired>
void removeExpired(std::vector<T>& v, Expired expired) {
  // Erase-remove keeps the survivors' order.
  v.erase(std::remove_if(v.begin(), v.end(), expired), v.end());
}

// Durations land in 300..60000 ms; 0 becomes 300.
uint32_t clampDuration(uint32_t ms) {
  if (ms > 60000) return 60000;
  return ms < 300 ? 300 : ms;
}

}  // namespace

// Strength clamps to 0.2..1.4 and the duration through clampDuration; only the newest 16 points
// stay.
void pushTrailPoint(EffectState& state, float x, float y, uint64_t now, uint32_t durationMs, float strength) {
  float s = strength;
  if (s < 0.2f) {
    s = 0.2f;
  } else if (s > 1.4f) {
    s = 1.4f;
  }
  state.trailPoints.push_back(TrailPoint{x, y, now, clampDuration(durationMs), s});
  keepNewest(state.trailPoints, MaxTrailPoints);
}

void pushGhostRect(EffectState& state, const Settings& settings, const AttentionRect& rect, uint64_t now,
                   uint32_t durationMs, float strength) {
  // Written so that a NaN edge is refused too.
  if (!rect.valid || rect.kind < 1 || !(rect.right - rect.left >= 10.0f) || !(rect.bottom - rect.top >= 10.0f)) {
    return;
  }
  // A duration of 0 means settings.residualMs.
  const uint32_t duration = clampDuration(durationMs == 0 ? settings.residualMs : durationMs);
  float s = strength;
  if (s < 0.2f) {
    s = 0.2f;
  } else if (s > 1.25f) {
    s = 1.25f;
  }
  std::vector<GhostRect>& ghosts = state.ghosts;
  // Only the newest ghost is compared, so the same target further back gets a new entry.
  if (!ghosts.empty() && isSameTarget(ghosts.back().rect, rect)) {
    // The same place seen again lives on from now; its first outline stays.
    GhostRect& newest = ghosts.back();
    newest.startTick = now;
    newest.strength = std::max(newest.strength, s);
    newest.durationMs = std::max(newest.durationMs, duration);
    return;
  }
  ghosts.push_back(GhostRect{rect, now, duration, s});
  keepNewest(ghosts, MaxGhosts);
}

void sampleTrail(EffectState& state, const Settings& settings, uint64_t now) {
  // Example: residualMs 3000 gives a trail point every 200 ms; the interval stays in 35..360 ms.
  uint64_t interval = settings.residualMs / 15u;
  if (interval > 360) interval = 360;
  if (interval < 35) interval = 35;
  CursorState& c = state.cursor;
  if (now - c.lastTrailAt < interval) return;
  c.lastTrailAt = now;
  // Strength 0.62, living residualMs, clamped as for every trail point.
  pushTrailPoint(state, c.cursorPx.x, c.cursorPx.y, now, settings.residualMs, 0.62f);
}

void expireResiduals(EffectState& state, const Settings& settings, uint64_t now) {
  // Compared with >, so a residual still shows when exactly its duration has passed.
  removeExpired(state.trailPoints, [now](const TrailPoint& p) { return now - p.startTick > p.durationMs; });
  SelectionState& sel = state.selection;
  // Held selections go all together, never one by one.
  if (!sel.rects.empty() && now - sel.heldAt > settings.selectionResidualMs) sel.rects.clear();
  GhostRect& hold = state.clicks.windowHold;
  // The hold is only marked invalid; its other fields stay.
  if (hold.rect.valid && now - hold.startTick > hold.durationMs) hold.rect.valid = false;
  removeExpired(state.ghosts, [now](const GhostRect& g) { return now - g.startTick > g.durationMs; });
  removeExpired(state.scrubPoints, [now](const HeatPoint& h) { return now - h.tick > h.holdMs; });
}
