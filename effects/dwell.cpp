// The dwell: the cursor resting on one place or one element. A qualified
// dwell leaves a residual when it ends, longer the longer it lasted.
#include "effects/dwell.h"

#include <cinttypes>
#include <cstdio>

#include "base/log.h"
#include "effects/focus.h"
#include "effects/residuals.h"
#include "effects/smart_target.h"

namespace {

// A cursor more than 24 px from the anchor (squared distance above 576) ends the dwell, unless it
// is on the element.
constexpr uint64_t DwellRadiusSquared = 24 * 24;
// Grows the element on every side for onElement: an element spanning x 100 to 200 keeps a cursor
// anywhere from 86 to 214.
constexpr float ElementSlackPx = 14.0f;

// Per kind, durationFactor scales dwellResidualMs and strength becomes the residual's strength.
struct KindResidual {
  double durationFactor;
  float strength;
};

// Row 0 is the dwell without an element.
constexpr KindResidual KindResiduals[4] = {{0.7, 1.08f}, {1.05, 1.12f}, {0.8, 1.05f}, {1.4, 1.22f}};

void restart(DwellState& d, IntPoint cursor, uint64_t now) {
  d.element = AttentionRect{};
  d.anchor = cursor;
  d.startAt = now;
  d.qualified = false;
}

bool onElement(const AttentionRect& e, FloatPoint c) {
  return e.valid && e.kind > 0 && e.left - ElementSlackPx <= c.x && c.x <= e.right + ElementSlackPx &&
         e.top - ElementSlackPx <= c.y && c.y <= e.bottom + ElementSlackPx;
}

}  // namespace

// After a clear the first call only starts a dwell at the cursor; a cursor leaving both the radius
// and the element leaves a residual for a qualified dwell and starts anew; otherwise the dwell
// qualifies once dwellThresholdMs have passed, logged once.
void updateDwell(EffectState& state, const Settings& s, const OutputRect& output, uint64_t now,
                 IntPoint screenCursor) {
  DwellState& d = state.dwell;
  if (!state.focusOn || !s.dwellEnabled) {
    clearDwell(d);
    return;
  }
  if (d.startAt == 0) {
    restart(d, screenCursor, now);
    return;
  }
  const FloatPoint c = monitorPixels(screenCursor, IntPoint{output.left, output.top});
  // A cursor on the grown element never ends the dwell by distance.
  if (!onElement(d.element, c) && squaredDistance(screenCursor, d.anchor) > DwellRadiusSquared) {
    maybeLeaveAttentionResidual(state, s, output, now);
    restart(d, screenCursor, now);
    return;
  }
  if (!d.qualified && now - d.startAt >= s.dwellThresholdMs) {
    d.qualified = true;
    char line[96] = {};
    std::snprintf(line, sizeof(line), "ATTENTION qualified after %" PRIu32 " ms kind=%d", s.dwellThresholdMs,
                  d.element.valid ? static_cast<int>(d.element.kind) : 0);
    writeLog(line);
  }
}

// Adopts the raw smart target as the element while it is valid with a kind above 0; a different
// element restarts the timing at now but keeps the anchor. Does nothing without a running dwell.
void updateDwellElement(EffectState& state, const Settings& s, const OutputRect& output, uint64_t now) {
  DwellState& d = state.dwell;
  if (!state.focusOn || !s.dwellEnabled || d.startAt == 0) return;
  const AttentionRect& raw = state.smart.rawTarget;
  if (raw.valid && raw.kind > 0) {
    if (d.element.valid && !isSameTarget(d.element, raw)) {
      // A new element starts a new dwell where the cursor rests.
      if (d.qualified) maybeLeaveAttentionResidual(state, s, output, now);
      d.startAt = now;
      d.qualified = false;
    }
    d.element = raw;
    return;
  }
  // A qualified dwell keeps its element, to leave it as its residual.
  if (!d.qualified) d.element.valid = false;
}

void maybeLeaveAttentionResidual(EffectState& state, const Settings& s, const OutputRect& output, uint64_t now) {
  if (s.dwellEnabled && state.dwell.qualified) leaveAttentionResidual(state, s, output, now);
}

// Example: dwellResidualMs 4000, dwellThresholdMs 1000, held 5000 ms on a kind 3 element: extra 4
// s, bonus 0.3, duration 1.3 x 4000 x 1.4 = 7280 ms. The bonus stops at 0.38 and the duration
// stays in 1200..60000 ms.
void leaveAttentionResidual(EffectState& state, const Settings& s, const OutputRect& output, uint64_t now) {
  const DwellState& d = state.dwell;
  int32_t kind = d.element.valid ? d.element.kind : 0;
  // Kinds outside 0..3 use row 0 and so leave a point at the anchor rather than a ghost.
  if (kind < 0 || kind > 3) kind = 0;
  const KindResidual& row = KindResiduals[kind];
  const uint64_t held = now - d.startAt;
  const double extra =
      d.startAt != 0 && held > s.dwellThresholdMs ? static_cast<double>(held - s.dwellThresholdMs) / 1000.0 : 0.0;
  const double bonus = extra * 0.075 < 0.38 ? extra * 0.075 : 0.38;
  double duration = (1.0 + bonus) * (static_cast<double>(s.dwellResidualMs) * row.durationFactor);
  if (duration < 1200.0) duration = 1200.0;
  if (duration > 60000.0) duration = 60000.0;
  const auto ms = static_cast<uint32_t>(duration);

  char line[128] = {};
  if (kind == 0) {
    const FloatPoint at = monitorPixels(d.anchor, IntPoint{output.left, output.top});
    pushTrailPoint(state, at.x, at.y, now, ms, row.strength);
    std::snprintf(line, sizeof(line), "ATTENTION residual point held=%" PRIu64 " ms duration=%" PRIu32, held, ms);
  } else {
    pushGhostRect(state, s, d.element, now, ms, row.strength);
    std::snprintf(line, sizeof(line), "ATTENTION residual semantic kind=%d held=%" PRIu64 " ms duration=%" PRIu32,
                  static_cast<int>(kind), held, ms);
  }
  writeLog(line);
}
