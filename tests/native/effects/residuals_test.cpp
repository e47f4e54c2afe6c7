// Trail points, ghost rectangles, the trail sampling interval and expiry.
#include <gtest/gtest.h>

#include <cmath>

#include "app/mouse_hook.h"
#include "effects/click_memory.h"
#include "effects/dwell.h"
#include "effects/residuals.h"
#include "effects/smart_target.h"

namespace {

AttentionRect rect(float l, float t, float r, float b, TargetKind kind = ElementKind1, bool valid = true) {
  return AttentionRect{l, t, r, b, kind, valid};
}

}  // namespace

// Duration is held within 300..60000 ms and strength within 0.2..1.4. For example, 100 ms becomes
// 300, 90000 becomes 60000, 2.0 becomes 1.4 and 0.1 becomes 0.2. The rows at exactly 300, 60000,
// 0.2 and 1.4 come back unchanged, so both bounds are inclusive. The start tick is stored as
// passed.
TEST(TrailPoints, DurationAndStrengthAreClamped) {
  struct Case {
    uint32_t duration;
    float strength;
    uint32_t storedDuration;
    float storedStrength;
  };
  const Case cases[] = {
      {100, 1.0f, 300, 1.0f}, {90000, 1.0f, 60000, 1.0f}, {3800, 2.0f, 3800, 1.4f},
      {3800, 0.1f, 3800, 0.2f}, {300, 0.2f, 300, 0.2f},   {60000, 1.4f, 60000, 1.4f},
  };
  for (const Case& c : cases) {
    EffectState s;
    pushTrailPoint(s, 5.0f, 6.0f, 1000, c.duration, c.strength);
    ASSERT_EQ(s.trailPoints.size(), 1u);
    EXPECT_EQ(s.trailPoints[0].durationMs, c.storedDuration) << c.duration;
    EXPECT_FLOAT_EQ(s.trailPoints[0].strength, c.storedStrength) << c.strength;
    EXPECT_EQ(s.trailPoints[0].startTick, 1000u);
  }
}

TEST(TrailPoints, TheNewestSixteenRemainInOrder) {
  EffectState s;
  // Forty pushes against a limit of sixteen drop the oldest from the front. The survivors are
  // pushes 24..39, since 40 - 16 = 24, still in push order.
  for (int i = 0; i < 40; ++i) pushTrailPoint(s, static_cast<float>(i), 0.0f, 1000 + i, 3800, 1.0f);
  ASSERT_EQ(s.trailPoints.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(s.trailPoints[i].x, static_cast<float>(24 + i));
}

TEST(GhostRects, RefusedRectanglesLeaveNothing) {
  const float nan = std::nanf("");
  // Refused in turn: a width of 9.5 and a height of 9.9 (both under 10), the MouseFallback kind, a
  // rectangle flagged invalid, a NaN left edge, a NaN bottom edge, and a kind value outside the
  // enumeration.
  const AttentionRect refused[] = {
      rect(0, 0, 9.5f, 20),          rect(0, 0, 20, 9.9f),         rect(0, 0, 20, 20, MouseFallback),
      rect(0, 0, 20, 20, ElementKind1, false), rect(nan, 0, 20, 20), rect(0, 0, 20, nan),
      rect(0, 0, 20, 20, static_cast<TargetKind>(-3)),
  };
  Settings settings;
  for (const AttentionRect& r : refused) {
    EffectState s;
    pushGhostRect(s, settings, r, 1000, 0, 1.0f);
    EXPECT_TRUE(s.ghosts.empty()) << r.left << " " << r.right << " kind " << r.kind;
  }
  EffectState s;
  pushGhostRect(s, settings, rect(0, 0, 10, 10), 1000, 0, 1.0f);
  EXPECT_EQ(s.ghosts.size(), 1u) << "10 x 10 is the smallest ghost";
}

// A zero duration takes settings.residualMs. Ghost strength has an upper bound of 1.25 where trail
// points allow 1.4, while the 0.2 floor and the 300..60000 ms duration bounds are the same.
TEST(GhostRects, ZeroDurationMeansResidualMsAndValuesAreClamped) {
  Settings settings;
  settings.residualMs = 3800;
  struct Case {
    uint32_t duration;
    float strength;
    uint32_t storedDuration;
    float storedStrength;
  };
  const Case cases[] = {{0, 1.0f, 3800, 1.0f}, {100, 2.0f, 300, 1.25f}, {70000, 0.0f, 60000, 0.2f}};
  for (const Case& c : cases) {
    EffectState s;
    pushGhostRect(s, settings, rect(0, 0, 50, 50), 1000, c.duration, c.strength);
    ASSERT_EQ(s.ghosts.size(), 1u);
    EXPECT_EQ(s.ghosts[0].durationMs, c.storedDuration);
    EXPECT_FLOAT_EQ(s.ghosts[0].strength, c.storedStrength);
  }
}

TEST(GhostRects, TheSameTargetRefreshesOnlyTheNewestGhost) {
  Settings settings;
  EffectState s;
  pushGhostRect(s, settings, rect(100, 100, 200, 150), 1000, 6500, 1.12f);
  // Shifted by 27 px: the same target.
  pushGhostRect(s, settings, rect(127, 100, 227, 150), 3000, 2000, 0.5f);
  // The 27 px shift counts as the same target, so no second ghost appears. Only startTick moves to
  // 3000; the first ghost's outline, strength 1.12 and duration 6500 stay, even though the second
  // push asks for 0.5 and 2000.
  ASSERT_EQ(s.ghosts.size(), 1u);
  EXPECT_EQ(s.ghosts[0].startTick, 3000u);
  EXPECT_FLOAT_EQ(s.ghosts[0].strength, 1.12f);
  EXPECT_EQ(s.ghosts[0].durationMs, 6500u);
  EXPECT_EQ(s.ghosts[0].rect.left, 100.0f) << "the first outline stays";

  // Equal to the second-newest but not to the newest: appended.
  pushGhostRect(s, settings, rect(600, 600, 700, 700), 4000, 0, 1.0f);
  pushGhostRect(s, settings, rect(100, 100, 200, 150), 5000, 0, 1.0f);
  // The third push matches the oldest ghost, but the match is tested only against the newest one
  // (the 600 px ghost), so it is appended and the count reaches three.
  ASSERT_EQ(s.ghosts.size(), 3u);

  // Ten more far-apart pushes make thirteen ghosts against a limit of six. The newest six survive,
  // i = 4..9, so lefts run from 1400 to 1900.
  for (int i = 0; i < 10; ++i) {
    const float x = 1000.0f + 100.0f * static_cast<float>(i);
    pushGhostRect(s, settings, rect(x, 0, x + 50, 50), 6000 + i, 0, 1.0f);
  }
  ASSERT_EQ(s.ghosts.size(), 6u);
  EXPECT_EQ(s.ghosts.front().rect.left, 1400.0f);
  EXPECT_EQ(s.ghosts.back().rect.left, 1900.0f);
}

TEST(TrailSampling, OnePointPerIntervalAtTheSmoothedCursor) {
  struct Case {
    uint32_t residualMs;
    uint64_t interval;
  };
  // The expected intervals match residualMs / 15, truncated and kept within 35..360. For example,
  // 3800 gives 253, 300 gives 20, raised to 35, and 6000 gives 400, lowered to 360.
  const Case cases[] = {{3800, 253}, {800, 53}, {300, 35}, {6000, 360}, {10000, 360}};
  for (const Case& c : cases) {
    Settings settings;
    settings.residualMs = c.residualMs;
    EffectState s;
    s.cursor.cursorPx = FloatPoint{12.5f, 7.25f};
    const uint64_t t0 = 100000;
    // The first call samples at once, at the smoothed cursor position, with strength 0.62 and a
    // duration of residualMs raised to at least 300. One millisecond short of the interval adds
    // nothing; exactly the interval adds a point and moves lastTrailAt.
    sampleTrail(s, settings, t0);
    ASSERT_EQ(s.trailPoints.size(), 1u) << c.residualMs;
    EXPECT_EQ(s.trailPoints[0].x, 12.5f);
    EXPECT_EQ(s.trailPoints[0].durationMs, std::max<uint32_t>(c.residualMs, 300));
    EXPECT_FLOAT_EQ(s.trailPoints[0].strength, 0.62f);
    sampleTrail(s, settings, t0 + c.interval - 1);
    EXPECT_EQ(s.trailPoints.size(), 1u) << c.residualMs;
    sampleTrail(s, settings, t0 + c.interval);
    EXPECT_EQ(s.trailPoints.size(), 2u) << c.residualMs;
    EXPECT_EQ(s.cursor.lastTrailAt, t0 + c.interval);
  }
}

TEST(Expiry, AResidualWhoseAgeEqualsItsDurationSurvivesThatTick) {
  Settings settings;
  settings.selectionResidualMs = 18000;
  EffectState s;
  const uint64_t t = 50000;
  pushTrailPoint(s, 0, 0, t, 3800, 1.0f);
  pushTrailPoint(s, 0, 0, t + 100, 3800, 1.0f);
  pushGhostRect(s, settings, rect(0, 0, 50, 50), t, 3800, 1.0f);
  s.clicks.windowHold = GhostRect{rect(0, 0, 500, 500, WindowHold), t, 3800, 1.0f};
  s.scrubPoints.push_back(HeatPoint{1, 1, 0.5f, t, 3800});
  s.selection.rects.assign(3, rect(0, 0, 10, 10, TextSelection));
  // The selection hold is timed by selectionResidualMs from heldAt. This heldAt makes t + 3800
  // exactly 18000 ms after it, so every residual here reaches its limit on the same tick.
  s.selection.heldAt = t - 18000 + 3800;

  // At age equal to duration everything survives, which shows that removal needs age strictly
  // greater than duration.
  expireResiduals(s, settings, t + 3800);
  EXPECT_EQ(s.trailPoints.size(), 2u);
  EXPECT_EQ(s.ghosts.size(), 1u);
  EXPECT_TRUE(s.clicks.windowHold.rect.valid);
  EXPECT_EQ(s.scrubPoints.size(), 1u);
  EXPECT_EQ(s.selection.rects.size(), 3u);

  // One tick later every residual started at t is gone. The window hold is invalidated rather than
  // erased, while the trail point started at t + 100 is only 3701 ms old and stays.
  expireResiduals(s, settings, t + 3801);
  ASSERT_EQ(s.trailPoints.size(), 1u) << "only the older point goes";
  EXPECT_EQ(s.trailPoints[0].startTick, t + 100);
  EXPECT_TRUE(s.ghosts.empty());
  EXPECT_FALSE(s.clicks.windowHold.rect.valid);
  EXPECT_TRUE(s.scrubPoints.empty());
  EXPECT_TRUE(s.selection.rects.empty()) << "held selections go all together";
}
