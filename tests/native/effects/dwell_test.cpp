// The dwell: qualification, the 24 px rule, the element it rests on, and the
// residual it leaves when it ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.h"
#include "app/mouse_hook.h"
#include "effects/click_memory.h"
#include "effects/dwell.h"
#include "effects/residuals.h"
#include "effects/smart_target.h"

namespace {

// The sink lambda captures nothing, so it reaches this vector as a global.
std::vector<std::string> logged;

struct Rig {
  EffectState state;
  Settings settings;
  // This origin puts the anchor screen point (600, 400) at monitor point (600 - 100, 400 - 50) =
  // (500, 350).
  OutputRect output{100, 50, 1920, 1080};
  uint64_t now = 100000;
  IntPoint anchor{600, 400};

  Rig() {
    state.focusOn = true;
    // Each Rig clears the lines and installs the sink, and its destructor removes the sink again.
    // A second Rig therefore drops the first one's lines.
    logged.clear();
    setLogSink([](const char* text) { logged.emplace_back(text); });
    // The first update only starts a dwell at 100000 on the anchor, so every test begins
    // unqualified.
    updateDwell(state, settings, output, now, anchor);  // starts the dwell
  }
  ~Rig() { setLogSink(nullptr); }

  void tick(uint64_t after, IntPoint cursor) {
    // The clock moves first, then the dwell is updated with the cursor in screen pixels.
    now += after;
    updateDwell(state, settings, output, now, cursor);
  }
  // The smart target reports element e (monitor pixels) this tick.
  void report(const AttentionRect& e) {
    // The smart target's raw rect is set directly and only the element step runs. The smart
    // target's own logic is left out.
    state.smart.rawTarget = e;
    updateDwellElement(state, settings, output, now);
  }
};

// An element around the anchor (600, 400) screen = (500, 350) monitor.
const AttentionRect ElementA{400, 330, 600, 370, ElementKind1, true};
// B lies well away from A, so reporting it counts as a different element.
const AttentionRect ElementB{900, 600, 1000, 700, ElementKind3, true};

}  // namespace

TEST(Dwell, TheStartingTickNeverQualifiesAndTheLineNamesTheThreshold) {
  Rig rig;  // started at 100000
  EXPECT_EQ(rig.state.dwell.startAt, 100000u);
  EXPECT_FALSE(rig.state.dwell.qualified);

  // This second Rig has a cleared dwell with startAt 0. Its tick 10000 ms later starts a new dwell
  // rather than qualifying it, though 10000 > 300.
  Rig fresh;
  fresh.settings.dwellThresholdMs = 300;
  fresh.state.dwell = DwellState{};
  fresh.tick(10000, fresh.anchor);
  EXPECT_FALSE(fresh.state.dwell.qualified) << "the tick that starts a dwell never qualifies it";

  // 999 ms held is not enough, but 1012 qualifies. The log says 1000, the threshold, not the time
  // held. kind=0 means no element.
  rig.tick(999, rig.anchor);
  EXPECT_FALSE(rig.state.dwell.qualified);
  rig.tick(13, rig.anchor);
  EXPECT_TRUE(rig.state.dwell.qualified);
  EXPECT_EQ(logged, (std::vector<std::string>{"ATTENTION qualified after 1000 ms kind=0"}));
}

TEST(Dwell, TheCursorEndsItBeyond24PxUnlessOnTheGrownElement) {
  struct Case {
    const char* what;
    bool withElement;
    int32_t dx, dy;
    bool ends;
  };
  // The rule compares the squared distance with 24 squared = 576: 25 px gives 625, 16 and 17 give
  // 545, 17 and 17 give 578. 65536 squared is 2^32, which is 0 in 32 bits. A in monitor pixels
  // spans x 400 to 600 and y 330 to 370, around the anchor (500, 350). 114 right is x 614, 14 past
  // the edge, and stays; 115 ends. The element is grown by 14 px.
  const Case cases[] = {
      {"24 px right (d2 = 576)", false, 24, 0, false},
      {"25 px right", false, 25, 0, true},
      {"16, 17 (d2 = 545)", false, 16, 17, false},
      {"17, 17 (d2 = 578)", false, 17, 17, true},
      {"65536 px: a square that wraps in 32 bits", false, 65536, 0, true},
      {"far left edge", false, -2147483647, -2147483647, true},
      {"on the element 114 px beyond the anchor plus slack", true, 114, 0, false},
      {"14 px beyond the left edge of the element", true, -114, 0, false},
      {"15 px beyond the right edge", true, 115, 0, true},
      {"14 px below the element", true, 0, 34, false},
      {"15 px above the element", true, 0, -35, true},
  };
  for (const Case& c : cases) {
    Rig rig;
    if (c.withElement) rig.report(ElementA);
    rig.tick(1200, rig.anchor);
    ASSERT_TRUE(rig.state.dwell.qualified);
    // The offset is added in 64 bits, so 600 - 2147483647 is computed without overflow before the
    // cast.
    const IntPoint to{static_cast<int32_t>(static_cast<int64_t>(rig.anchor.x) + c.dx),
                      static_cast<int32_t>(static_cast<int64_t>(rig.anchor.y) + c.dy)};
    rig.tick(100, to);
    // An ended dwell restarts at once: startAt becomes now, the anchor moves to the cursor and the
    // element is cleared.
    EXPECT_EQ(rig.state.dwell.startAt == rig.now, c.ends) << c.what;
    EXPECT_EQ(rig.state.dwell.qualified, !c.ends) << c.what;
    if (c.ends) {
      EXPECT_EQ(rig.state.dwell.anchor, to) << c.what;
      EXPECT_FALSE(rig.state.dwell.element.valid) << c.what;
      EXPECT_EQ(rig.state.trailPoints.size() + rig.state.ghosts.size(), 1u) << c.what << ": one residual";
    }
  }
}

TEST(Dwell, ResidualLengthAndStrengthByKindAndHold) {
  struct Case {
    const char* what;
    TargetKind kind;  // MouseFallback: no element
    uint64_t beyondThreshold;
    uint32_t residualMs;
    uint32_t duration;
    float strength;
  };
  // Beyond the expected numbers themselves, the table shows that a point residual of 1000 is
  // raised to 1200 and a 60000 setting is not exceeded.
  const Case cases[] = {
      {"kind 1 at the threshold", ElementKind1, 0, 10000, 10500, 1.12f},
      {"kind 2 at the threshold", ElementKind2, 0, 10000, 8000, 1.05f},
      {"kind 3, 10 s beyond (bonus saturated)", ElementKind3, 10000, 10000, 19320, 1.22f},
      {"no element, 2 s beyond", MouseFallback, 2000, 10000, 8050, 1.08f},
      {"no element, 700 ms raised to 1200", MouseFallback, 0, 1000, 1200, 1.08f},
      {"kind 3 capped at a minute", ElementKind3, 10000, 60000, 60000, 1.22f},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.settings.dwellResidualMs = c.residualMs;
    if (c.kind != MouseFallback) {
      AttentionRect e = ElementA;
      e.kind = c.kind;
      rig.report(e);
    }
    // The threshold plus the extra time, then 1 ms more to end it, gives held = 1001 +
    // beyondThreshold, as the log line expects.
    rig.tick(1000 + c.beyondThreshold, rig.anchor);
    ASSERT_TRUE(rig.state.dwell.qualified) << c.what;
    logged.clear();
    // 500 px right is monitor x 1000, past both the 24 px radius and A grown by 14.
    rig.tick(1, IntPoint{rig.anchor.x + 500, rig.anchor.y});  // leaves the element too
    const uint64_t held = 1001 + c.beyondThreshold;
    if (c.kind == MouseFallback) {
      ASSERT_EQ(rig.state.trailPoints.size(), 1u) << c.what;
      const TrailPoint& p = rig.state.trailPoints[0];
      EXPECT_EQ(p.durationMs, c.duration) << c.what;
      EXPECT_FLOAT_EQ(p.strength, c.strength) << c.what;
      // Anchor (600, 400) minus the output origin (100, 50).
      EXPECT_EQ(p.x, 500.0f) << "the anchor in monitor pixels";
      EXPECT_EQ(p.y, 350.0f);
      EXPECT_EQ(logged.at(0), "ATTENTION residual point held=" + std::to_string(held) +
                                  " ms duration=" + std::to_string(c.duration));
    } else {
      ASSERT_EQ(rig.state.ghosts.size(), 1u) << c.what;
      const GhostRect& g = rig.state.ghosts[0];
      EXPECT_EQ(g.durationMs, c.duration) << c.what;
      EXPECT_FLOAT_EQ(g.strength, c.strength) << c.what;
      EXPECT_EQ(g.rect.left, ElementA.left);
      EXPECT_EQ(logged.at(0), "ATTENTION residual semantic kind=" + std::to_string(c.kind) +
                                  " held=" + std::to_string(held) + " ms duration=" + std::to_string(c.duration));
    }
  }
}

TEST(DwellElement, AnotherElementLeavesAGhostAndRestartsAtTheOldAnchor) {
  Rig rig;
  rig.report(ElementA);
  // The cursor ends at monitor x 600, A's right edge, so the dwell survives though it is 100 px
  // from the anchor.
  rig.tick(1000, IntPoint{rig.anchor.x + 100, rig.anchor.y});  // on A, far from the anchor
  ASSERT_TRUE(rig.state.dwell.qualified);
  rig.report(ElementB);
  ASSERT_EQ(rig.state.ghosts.size(), 1u);
  EXPECT_EQ(rig.state.ghosts[0].rect.left, ElementA.left);
  EXPECT_EQ(rig.state.dwell.startAt, rig.now);
  EXPECT_FALSE(rig.state.dwell.qualified);
  // A change of element restarts the dwell at the old anchor, not at the cursor.
  EXPECT_EQ(rig.state.dwell.anchor, rig.anchor);
  EXPECT_EQ(rig.state.dwell.element.left, ElementB.left);

  // The same element again (shifted a little) does not restart it.
  const uint64_t start = rig.state.dwell.startAt;
  rig.now += 50;
  AttentionRect shifted = ElementB;
  shifted.left += 5;
  shifted.right += 5;
  rig.report(shifted);
  EXPECT_EQ(rig.state.dwell.startAt, start);
  EXPECT_EQ(rig.state.dwell.element.left, shifted.left) << "the element record follows the report";
}

TEST(DwellElement, LosingTheElementKeepsItOnlyForAQualifiedDwell) {
  // A report with valid false means no element this tick.
  const AttentionRect none{0, 0, 0, 0, MouseFallback, false};
  Rig unqualified;
  unqualified.report(ElementA);
  unqualified.report(none);
  EXPECT_FALSE(unqualified.state.dwell.element.valid);

  Rig qualified;
  qualified.report(ElementA);
  qualified.tick(1000, qualified.anchor);
  ASSERT_TRUE(qualified.state.dwell.qualified);
  qualified.report(none);
  EXPECT_TRUE(qualified.state.dwell.element.valid);
  // 400 px right is monitor x 900, outside A grown by 14, so the dwell ends and leaves the kept A.
  qualified.tick(10, IntPoint{qualified.anchor.x + 400, qualified.anchor.y});
  ASSERT_EQ(qualified.state.ghosts.size(), 1u) << "the kept element is left as the residual";
  EXPECT_EQ(qualified.state.ghosts[0].rect.left, ElementA.left);
}

TEST(Dwell, FocusOffOrDisabledClearsItAndLeavesNothing) {
  // Variant 0 turns focus off and variant 1 disables the dwell. Either way the next tick clears
  // the dwell entirely.
  for (int variant = 0; variant < 2; ++variant) {
    Rig rig;
    rig.report(ElementA);
    rig.tick(1500, rig.anchor);
    ASSERT_TRUE(rig.state.dwell.qualified);
    if (variant == 0) {
      rig.state.focusOn = false;
    } else {
      rig.settings.dwellEnabled = false;
    }
    rig.tick(10, IntPoint{rig.anchor.x + 900, rig.anchor.y});
    EXPECT_EQ(rig.state.dwell.startAt, 0u);
    EXPECT_FALSE(rig.state.dwell.qualified);
    EXPECT_FALSE(rig.state.dwell.element.valid);
    rig.report(ElementB);
    EXPECT_FALSE(rig.state.dwell.element.valid) << "the element step does nothing either";
    // Called directly, the residual step adds nothing, since no qualified dwell is left.
    maybeLeaveAttentionResidual(rig.state, rig.settings, rig.output, rig.now);
    EXPECT_TRUE(rig.state.ghosts.empty());
    EXPECT_TRUE(rig.state.trailPoints.empty());
  }
}
