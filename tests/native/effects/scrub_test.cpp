// Scrub heat: growth, hold and cooling of the heat points, the pause while
// sleeping and the 24-point limit.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/scrub.h"
#include "fake_platform.h"

namespace {

class ScrubHeat : public ::testing::Test {
 protected:
  // Turning focus on and placing the cursor lets every test's first update pass the gate checked
  // in the next test.
  void SetUp() override {
    resetWorld();
    effectState.focusOn = true;
    effectState.cursor.cursorPx = {500.0f, 400.0f};
  }
  // One update at t with the cursor at (x, y).
  void scrubAt(uint64_t t, float x, float y) {
    effectState.cursor.cursorPx = {x, y};
    updateScrubHeat(effectState, settings, t);
  }
  std::vector<HeatPoint>& points() { return effectState.scrubPoints; }
};

// An update runs only with focus on, scrub enabled, not sleeping and at least 45 ms since
// lastScrubAt; 44 ms is refused, 45 accepted. A refused update neither adds a point nor moves
// lastScrubAt.
TEST_F(ScrubHeat, RunsOnlyWithFocusScrubAndAwakeAndAtMostEvery45ms) {
  struct Row {
    const char* why;
    bool focusOn, scrubEnabled, sleeping;
    uint64_t sinceLast;
    bool runs;
  };
  const Row rows[] = {
      {"44 ms after the last update", true, true, false, 44, false},
      {"45 ms after it", true, true, false, 45, true},
      {"focus off", false, true, false, 1000, false},
      {"scrub switched off", true, false, false, 1000, false},
      {"asleep: nothing is added or re-heated", true, true, true, 1000, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    resetWorld();
    effectState.focusOn = r.focusOn;
    settings.scrubEnabled = r.scrubEnabled;
    effectState.sleep.sleeping = r.sleeping;
    effectState.cursor.lastScrubAt = 10000;
    scrubAt(10000 + r.sinceLast, 50.0f, 50.0f);
    EXPECT_EQ(points().size(), r.runs ? 1u : 0u);
    EXPECT_EQ(effectState.cursor.lastScrubAt, r.runs ? 10000 + r.sinceLast : 10000u);
  }
}

TEST_F(ScrubHeat, DefaultsReachHalfHeatAtTheFourthReheatAndFullHoldAtTheSeventh) {
  // Defaults: a new point gets heat 0.0588 and a hold of 3800 + heat × 18200, rounded, which gives
  // 3800 + 1070.16 → 4870 ms.
  scrubAt(1000, 500.0f, 400.0f);
  ASSERT_EQ(points().size(), 1u);
  EXPECT_FLOAT_EQ(points()[0].heat, 0.0588f);
  EXPECT_EQ(points()[0].holdMs, 4870u);
  EXPECT_EQ(points()[0].tick, 1000u);

  // Each pass 10 px to the right of the point, well inside the 68.2 px radius.
  uint64_t t = 1000;
  // Each re-heat adds 0.14. Heat first passes 0.5 on pass 4 (0.6188, after 0.4788) and first
  // reaches 0.9 on pass 7 (1.0388, capped at 1.0, after 0.8988). Each threshold logs once, at its
  // crossing, so the log ends with exactly two lines.
  for (int pass = 1; pass <= 7; ++pass) {
    const HeatPoint before = points()[0];
    scrubAt(t += 50, before.x + 10.0f, 400.0f);
    ASSERT_EQ(points().size(), 1u) << "re-heated, not added";
    const HeatPoint& p = points()[0];
    EXPECT_FLOAT_EQ(p.x, 0.78f * before.x + 0.22f * (before.x + 10.0f)) << "moves toward the cursor";
    EXPECT_EQ(p.tick, t) << "its life starts again";
    const float heat = std::fmin(0.0588f + 0.14f * pass, 1.0f);
    EXPECT_NEAR(p.heat, heat, 1e-5f);
    EXPECT_EQ(p.holdMs, static_cast<uint32_t>(std::lround(3800.0 + double(p.heat) * 18200.0)));
    EXPECT_EQ(countLog("SCRUB heat 50% hold=" + std::to_string(p.holdMs) + " ms"), pass == 4 ? 1 : 0);
    if (pass == 7) {
      EXPECT_EQ(p.heat, 1.0f);
      EXPECT_EQ(p.holdMs, 22000u);
      EXPECT_EQ(countLog("SCRUB heat 90% hold=22000 ms"), 1);
    }
  }
  EXPECT_EQ(fake.log.size(), 2u);
}

// The search radius is 0.62 × scrubRadiusPx, so 20 gives 12.4. A point must be strictly inside it,
// and the result is never below 12. A point that is not re-heated leaves its tick at 500, and a
// new point is appended after it.
TEST_F(ScrubHeat, SearchRadiusEarliestOfEquallyNearAndPointsOnTheRadius) {
  struct Row {
    const char* why;
    float radiusPx;
    float distance;
    bool reheated;
  };
  const Row rows[] = {
      {"radius 20 searches 12.4 px: 12.3 is inside", 20.0f, 12.3f, true},
      {"a point exactly at 12.4 px is outside", 20.0f, 12.4f, false},
      {"a computed radius below 12 is raised to 12", 10.0f, 11.9f, true},
      {"... and not further", 10.0f, 12.0f, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    SetUp();
    settings.scrubRadiusPx = r.radiusPx;
    points().push_back({100.0f, 100.0f, 0.3f, 500, 5000});
    scrubAt(1000, 100.0f + r.distance, 100.0f);
    EXPECT_EQ(points().size(), r.reheated ? 1u : 2u);
    EXPECT_EQ(points()[0].tick, r.reheated ? 1000u : 500u);
  }

  SetUp();
  points().push_back({90.0f, 100.0f, 0.3f, 500, 5000});
  points().push_back({110.0f, 100.0f, 0.3f, 500, 5000});
  // The cursor sits exactly halfway between the two points, so the tie goes to the lower index.
  scrubAt(1000, 100.0f, 100.0f);
  EXPECT_EQ(points()[0].tick, 1000u) << "the earlier of two equally near points";
  EXPECT_EQ(points()[1].tick, 500u);
}

TEST_F(ScrubHeat, GainAndHoldLimits) {
  // At gain 1 a new point starts at 0.42 (0.42 × gain; the default 0.0588 is 0.42 × 0.14). One
  // re-heat adding 1 carries it past both 50% and 90% in a single update, which logs both lines.
  settings.scrubGain = 1.0f;
  scrubAt(1000, 10.0f, 10.0f);
  EXPECT_FLOAT_EQ(points()[0].heat, 0.42f) << "a new point at gain 1";
  scrubAt(1050, 10.0f, 10.0f);
  EXPECT_EQ(points()[0].heat, 1.0f);
  EXPECT_EQ(countLog("SCRUB heat 50% hold=22000 ms"), 1) << "one update writes both lines";
  EXPECT_EQ(countLog("SCRUB heat 90% hold=22000 ms"), 1);

  SetUp();
  settings.scrubGain = 0.01f;
  scrubAt(1000, 10.0f, 10.0f);
  // 0.42 × 0.01 = 0.0042 is raised to the 0.02 floor.
  EXPECT_FLOAT_EQ(points()[0].heat, 0.02f) << "0.0042 is raised";

  SetUp();
  // With scrubMaxHoldMs at 1000 the hold is consistent with 3800 + heat × (max − 3800): 3800 + 0.5
  // × (1000 − 3800) = 2400, so a maximum below the base shortens the hold.
  settings.scrubMaxHoldMs = 1000;
  settings.scrubGain = 0.1f;
  points().push_back({10.0f, 10.0f, 0.4f, 500, 5000});
  scrubAt(1000, 10.0f, 10.0f);
  EXPECT_EQ(points()[0].heat, 0.5f);
  EXPECT_EQ(points()[0].holdMs, 2400u) << "a maximum below residualMs shortens the hold";
}

// The points lie 1000 px apart and the cursor is far below them, so no re-heat happens. A 25th
// point forces one to be removed by lowest heat, and ties go to the lower index.
TEST_F(ScrubHeat, The25thPointRemovesTheCoolestEvenItself) {
  // 24 points far apart; two share the lowest heat 0.05.
  for (int i = 0; i < 24; ++i) {
    const float heat = (i == 5 || i == 9) ? 0.05f : 0.5f + 0.01f * i;
    points().push_back({1000.0f * i, 0.0f, heat, uint64_t(100 + i), 5000});
  }
  scrubAt(1000, 500.0f, 900.0f);  // new heat 0.0588
  ASSERT_EQ(points().size(), 24u);
  // Index 5 (0.05) went, so everything after it shifted down one: slot 5 now holds the old x =
  // 6000 and slot 8 the other 0.05 point.
  EXPECT_EQ(points()[5].x, 6000.0f) << "the earlier of the two coolest went; the order is kept";
  EXPECT_EQ(points()[8].x, 9000.0f);
  EXPECT_EQ(points()[8].heat, 0.05f);
  EXPECT_EQ(points().back().x, 500.0f);

  // Now every old point is hotter than a new one: the new point goes itself.
  for (HeatPoint& p : points()) p.heat = std::fmax(p.heat, 0.5f);
  const std::vector<HeatPoint> before = points();
  // The new point's 0.0588 is now the lowest heat, so it is the one removed and the old 24 stay
  // exactly as they were.
  scrubAt(1050, 500.0f, 1900.0f);
  ASSERT_EQ(points().size(), 24u);
  for (size_t i = 0; i < 24; ++i) EXPECT_EQ(points()[i].x, before[i].x);
}

}  // namespace
