// The constants builder: what reaches the shader for each state of the effect.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gpu/constants.h"

namespace {

constexpr uint64_t Now = 5'000'000;

// Output width 1920 and height 1080 at x −1920. invSize depends only on the size, not on the
// negative origin.
struct ConstantsBuild : ::testing::Test {
  EffectState state;
  Settings settings;
  OutputRect output{-1920, 0, 1920, 1080};
  CompositorConstants c;

  // The 0x5A fill makes any byte the builder skipped fail the allZero checks below.
  const CompositorConstants& build(uint64_t now = Now, float lid = 0.0f) {
    std::memset(static_cast<void*>(&c), 0x5A, sizeof(c));  // the builder must write every byte
    buildCompositorConstants(state, settings, output, now, lid, c);
    return c;
  }
};

bool allZero(const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

// Default settings give radius 95, feather 620 and blur scale 3.55. Every residual array and pad
// stays zero when nothing is held.
TEST_F(ConstantsBuild, EmptyStateGivesTheHeadAndZeroSlots) {
  state.cursor.cursorPx = {123.5f, 456.25f};
  build();
  EXPECT_FLOAT_EQ(c.invSize[0], 1.0f / 1920.0f);
  EXPECT_FLOAT_EQ(c.invSize[1], 1.0f / 1080.0f);
  EXPECT_EQ(c.mousePx[0], 123.5f);
  EXPECT_EQ(c.mousePx[1], 456.25f);
  EXPECT_EQ(c.focusAlpha, 0.0f);
  EXPECT_EQ(c.radius, 95.0f);
  EXPECT_EQ(c.feather, 620.0f);
  EXPECT_EQ(c.blurScale, 3.55f);
  EXPECT_TRUE(allZero(c.pad0, sizeof(c.pad0)));
  EXPECT_TRUE(allZero(c.trails, sizeof(c.trails)));
  EXPECT_TRUE(allZero(c.ghostRects, sizeof(c.ghostRects) + sizeof(c.ghostMeta)));
  EXPECT_TRUE(allZero(c.selectionRects, sizeof(c.selectionRects) + sizeof(c.selectionMeta)));
  // Checks windowHoldRect and the Float4 after it as one span.
  EXPECT_TRUE(allZero(&c.windowHoldRect, 2 * sizeof(Float4)));
  EXPECT_TRUE(allZero(c.heatPoints, sizeof(c.heatPoints)));
  EXPECT_EQ(c.atmoMeta2.w, 0.0f);
  EXPECT_EQ(c.targetMeta.z, 120.0f);  // kind 0
  EXPECT_EQ(c.windowMeta.x, 0.0f);
  EXPECT_EQ(c.windowMeta.y, 18.0f);
}

TEST_F(ConstantsBuild, SettingsAreCopiedInTheirUnits) {
  settings.windowEdgeFeatherPx = 91.0f;
  settings.windowInnerBlur = 4.0f;
  settings.sleepRadiusPx = 11.0f;
  settings.sleepRangePx = 301.0f;
  settings.sleepMaxBlur = 6.5f;
  settings.normalRangePx = 1000.0f;
  settings.normalMaxBlur = 6.0f;
  settings.windowOuterBlur = 6.25f;
  settings.semanticExtraRangePx = 700.0f;
  settings.scrubStrength = 0.5f;
  settings.scrubRadiusPx = 100.0f;
  settings.scrubGain = 0.2f;
  settings.scrubMaxHoldMs = 22001;
  settings.preset = 2;
  settings.darkness = 0.9f;
  settings.fog = 0.3f;
  settings.revealRadiusPx = 70.0f;
  settings.revealStrength = 0.4f;
  state.sleep.sleepBlend = 0.4f;
  // Out-of-range inputs: deep blend 1.5 and lid 2.0 both reach the shader as 1.
  state.sleep.deepBlend = 1.5f;
  build(Now, 2.0f);
  EXPECT_EQ(c.lidAlpha, 1.0f);
  const Float4 expect[] = {
      {0.0f, 18.0f, 91.0f, 4.0f},          // windowMeta
      {0.4f, 11.0f, 301.0f, 6.5f},         // sleepMeta
      {1000.0f, 6.0f, 6.25f, 700.0f},      // effectMeta
      {0.5f, 100.0f, 0.2f, 22001.0f},      // scrubMeta
      {1.0f, 2.0f, 0.9f, 0.3f},            // atmoMeta (deep blend clamped)
  };
  const Float4 got[] = {c.windowMeta, c.sleepMeta, c.effectMeta, c.scrubMeta, c.atmoMeta};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].x, expect[i].x);
    EXPECT_EQ(got[i].y, expect[i].y);
    EXPECT_EQ(got[i].z, expect[i].z);
    EXPECT_EQ(got[i].w, expect[i].w);
  }
  EXPECT_EQ(c.atmoMeta2.x, 70.0f);
  EXPECT_EQ(c.atmoMeta2.y, 0.4f);
}

// Remaining life is 1 minus age over duration, clamped to 0..1: now 1250, start 1000 and duration
// 500 give age 250 and 0.5 left. A zero duration acts as 1 ms, and a start after now wraps the
// unsigned age to a huge value, giving 0.
TEST(ConstantsRemainingLife, Table) {
  struct Row { uint64_t now, start; uint32_t duration; float rem; const char* why; };
  const Row rows[] = {
      {1000, 1000, 500, 1.0f, "fresh"},
      {1250, 1000, 500, 0.5f, "half way"},
      {1500, 1000, 500, 0.0f, "at its end"},
      {9000, 1000, 500, 0.0f, "long past"},
      {1000, 1001, 500, 0.0f, "start after now: huge unsigned age"},
      {1000, 1000, 0, 1.0f, "duration 0 at age 0 counts as 1 ms"},
      {1001, 1000, 0, 0.0f, "duration 0 once any time has passed"},
      {1001, 1000, 1, 0.0f, "1 ms record after 1 ms"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    EXPECT_FLOAT_EQ(remainingLife(r.now, r.start, r.duration), r.rem);
  }
}

// When a list is longer than its slots, the builder takes its last entries in order. 20 trails
// fill slots with entries 4..19, 8 ghosts with 2..7, and 30 heat points with 6..29.
TEST_F(ConstantsBuild, NewestEntriesInVectorOrder) {
  state.focusFade = 1.0f;
  for (int i = 0; i < 20; ++i) state.trailPoints.push_back({float(i), 1.0f, Now, 1000, 1.0f});
  for (int i = 0; i < 8; ++i) {
    GhostRect g;
    g.rect = {float(i), 0, float(i) + 10, 10, ElementKind1, true};
    g.startTick = Now;
    g.durationMs = 1000;
    g.strength = 1.0f;
    state.ghosts.push_back(g);
  }
  for (int i = 0; i < 30; ++i) state.scrubPoints.push_back({float(i), 2.0f, 1.0f, Now, 1000});
  build();
  for (int k = 0; k < 16; ++k) EXPECT_EQ(c.trails[k].x, float(4 + k)) << k;
  for (int k = 0; k < 6; ++k) EXPECT_EQ(c.ghostRects[k].x, float(2 + k)) << k;
  for (int k = 0; k < 24; ++k) EXPECT_EQ(c.heatPoints[k].x, float(6 + k)) << k;

  // Fewer entries than slots: the rest stays 0.
  state.trailPoints.resize(3);
  state.ghosts.resize(1);
  state.scrubPoints.resize(2);
  build();
  // With three trails the third sits in slot 2 and the remaining 13 slots are zero.
  EXPECT_EQ(c.trails[2].x, 2.0f);
  EXPECT_TRUE(allZero(&c.trails[3], 13 * sizeof(Float4)));
  EXPECT_TRUE(allZero(&c.ghostRects[1], 5 * sizeof(Float4)));
  EXPECT_TRUE(allZero(&c.ghostMeta[1], 5 * sizeof(Float4)));
  EXPECT_TRUE(allZero(&c.heatPoints[2], 22 * sizeof(Float4)));
}

// Weights are remaining life raised to a power, times strength. The trail has age 500 of 1000, so
// 0.5^0.72 × 1.2. The ghost has 250 of 1000, so 0.75^0.68 × 0.8. The heat point has 300 of 400, so
// 0.25^0.62 × 0.9.
TEST_F(ConstantsBuild, ResidualWeightsFollowTheirPowerCurves) {
  state.focusFade = 1.0f;
  state.trailPoints.push_back({10, 20, Now - 500, 1000, 1.2f});
  state.trailPoints.push_back({10, 20, Now + 1, 1000, 1.0f});   // starts later
  state.trailPoints.push_back({10, 20, Now - 1, 0, 1.0f});      // zero duration
  GhostRect g;
  g.rect = {1, 2, 3, 4, ElementKind2, false};  // the valid flag is not consulted
  g.startTick = Now - 250;
  g.durationMs = 1000;
  g.strength = 0.8f;
  state.ghosts.push_back(g);
  state.scrubPoints.push_back({5, 6, 0.9f, Now - 300, 400});
  settings.scrubRadiusPx = 111.0f;
  build();
  EXPECT_FLOAT_EQ(c.trails[0].z, std::pow(0.5f, 0.72f) * 1.2f);
  EXPECT_FLOAT_EQ(c.trails[0].w, 375.0f);
  EXPECT_EQ(c.trails[1].z, 0.0f);
  EXPECT_EQ(c.trails[1].w, 300.0f);
  EXPECT_EQ(c.trails[2].z, 0.0f);
  EXPECT_FLOAT_EQ(c.ghostMeta[0].x, std::pow(0.75f, 0.68f) * 0.8f);
  // 14 is the ghost corner for kind 2 in the kind table, and z carries the kind itself.
  EXPECT_EQ(c.ghostMeta[0].y, 14.0f);
  EXPECT_EQ(c.ghostMeta[0].z, 2.0f);
  EXPECT_EQ(c.ghostMeta[0].w, 0.0f);
  EXPECT_EQ(c.ghostRects[0].w, 4.0f);
  EXPECT_FLOAT_EQ(c.heatPoints[0].z, 0.9f * std::pow(0.25f, 0.62f));
  EXPECT_EQ(c.heatPoints[0].w, 111.0f);
}

// Kinds outside 0..7, such as −1, fall back to range 120 and corners 8.
TEST(ConstantsKindTables, TargetAndGhost) {
  struct Row { int32_t kind; float range, targetCorner, ghostCorner; };
  const Row rows[] = {
      {0, 120, 8, 8}, {1, 360, 20, 20}, {2, 300, 14, 14}, {3, 280, 8, 8},
      {4, 120, 8, 8}, {5, 120, 8, 3},   {6, 120, 8, 18},  {7, 120, 8, 8}, {-1, 120, 8, 8},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    EXPECT_EQ(targetRangeForKind(r.kind), r.range);
    EXPECT_EQ(targetCornerForKind(r.kind), r.targetCorner);
    EXPECT_EQ(ghostCornerForKind(r.kind), r.ghostCorner);
  }
}

// Blend 1.7 is clamped to 1, and TextSelection goes out as kind 5 with kind 5's range 120 and
// corner 8. The false valid flag does not stop the target being sent.
TEST_F(ConstantsBuild, TargetCarriesBlendKindRangeAndCorner) {
  state.smart.target = {10, 20, 110, 220, TextSelection, false};
  state.smart.targetBlend = 1.7f;
  build();
  EXPECT_EQ(c.targetRect.x, 10.0f);
  EXPECT_EQ(c.targetRect.w, 220.0f);
  EXPECT_EQ(c.targetMeta.x, 1.0f);
  EXPECT_EQ(c.targetMeta.y, 5.0f);
  EXPECT_EQ(c.targetMeta.z, 120.0f);
  EXPECT_EQ(c.targetMeta.w, 8.0f);
}

// focusAlpha is a smoothstep of the fade clamped to 0..1: 3·0.25² − 2·0.25³ = 0.15625. The
// residuals here are fresh (life 1), so their weights equal that alpha.
TEST_F(ConstantsBuild, FocusFadeScalesResidualsOnly) {
  struct Row { float fade, alpha; };
  const Row rows[] = {{0.25f, 0.15625f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1.5f, 1.0f}, {-0.5f, 0.0f}, {0.5f, 0.5f}};
  state.trailPoints.push_back({1, 1, Now, 1000, 1.0f});
  GhostRect g;
  g.startTick = Now;
  g.durationMs = 1000;
  g.strength = 1.0f;
  state.ghosts.push_back(g);
  state.selection.rects.push_back({0, 0, 50, 10, TextSelection, true});
  state.selection.heldAt = Now;
  state.clicks.windowHold.rect = {0, 0, 100, 100, WindowHold, true};
  state.clicks.windowHold.startTick = Now;
  state.clicks.windowHold.durationMs = 9500;
  state.scrubPoints.push_back({1, 1, 0.7f, Now, 1000});
  state.sleep.sleepBlend = 0.6f;
  state.sleep.deepBlend = 0.3f;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fade);
    state.focusFade = r.fade;
    build(Now, 0.4f);
    EXPECT_FLOAT_EQ(c.focusAlpha, r.alpha);
    EXPECT_FLOAT_EQ(c.trails[0].z, r.alpha);
    EXPECT_FLOAT_EQ(c.ghostMeta[0].x, r.alpha);
    EXPECT_FLOAT_EQ(c.selectionMeta.x, r.alpha);
    EXPECT_FLOAT_EQ(c.windowHoldMeta.x, r.alpha);
    // Not scaled by the focus fade:
    EXPECT_FLOAT_EQ(c.heatPoints[0].z, 0.7f);
    EXPECT_FLOAT_EQ(c.sleepMeta.x, 0.6f);
    EXPECT_FLOAT_EQ(c.atmoMeta.x, 0.3f);
    EXPECT_FLOAT_EQ(c.lidAlpha, 0.4f);
  }
}

// With a 10000 ms residual time the fade starts at the 0.62 knee, 6200 ms. At 8100 ms it is (8100
// − 6200) / 3800 = 0.5 of the way down. At most 16 of the 20 rectangles are sent.
TEST_F(ConstantsBuild, HeldSelectionFadeCountAndExpiry) {
  state.focusFade = 1.0f;
  settings.selectionResidualMs = 10000;
  for (int i = 0; i < 20; ++i) state.selection.rects.push_back({float(i), 0, float(i) + 5, 5, TextSelection, true});
  struct Row { uint64_t age; bool sent; float fade; const char* why; };
  const Row rows[] = {
      {0, true, 1.0f, "fresh"},
      {6100, true, 1.0f, "before the knee at 0.62"},
      {8100, true, 0.5f, "half way down the fade"},
      {9999, true, -1.0f, "last millisecond: almost gone"},
      {10000, false, 0.0f, "age equal to the residual time is not sent"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    state.selection.heldAt = Now - r.age;
    build();
    if (!r.sent) {
      EXPECT_TRUE(allZero(c.selectionRects, sizeof(c.selectionRects) + sizeof(c.selectionMeta)));
      continue;
    }
    if (r.fade >= 0.0f) EXPECT_NEAR(c.selectionMeta.x, r.fade, 1e-5f);
    else EXPECT_LT(c.selectionMeta.x, 1e-3f);
    EXPECT_EQ(c.selectionMeta.y, 16.0f);
    EXPECT_EQ(c.selectionMeta.z, 2.0f);
    EXPECT_EQ(c.selectionRects[0].x, 0.0f);   // the first 16, in vector order
    EXPECT_EQ(c.selectionRects[15].x, 15.0f);
  }
  state.selection.rects.clear();
  state.selection.heldAt = Now;
  build();
  // An empty selection sends nothing, even when just held.
  EXPECT_TRUE(allZero(&c.selectionMeta, sizeof(Float4)));
}

TEST_F(ConstantsBuild, WindowHoldFadeValidityAndExpiry) {
  state.focusFade = 1.0f;
  GhostRect& hold = state.clicks.windowHold;
  hold.rect = {10, 20, 300, 400, WindowHold, true};
  hold.durationMs = 10000;
  hold.strength = 0.1f;  // not used
  struct Row { bool valid; uint64_t age; float fade; const char* why; };
  const Row rows[] = {
      {true, 0, 1.0f, "fresh"},
      {true, 4100, 1.0f, "before the knee at 0.42"},
      {true, 7100, 0.5f, "half way down the fade"},
      {true, 10000, -1.0f, "age equal to the duration is not sent"},
      {false, 0, -1.0f, "invalid hold is not sent"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    hold.rect.valid = r.valid;
    hold.startTick = Now - r.age;
    build();
    if (r.fade < 0.0f) {
      EXPECT_TRUE(allZero(&c.windowHoldRect, 2 * sizeof(Float4)));
      continue;
    }
    EXPECT_NEAR(c.windowHoldMeta.x, r.fade, 1e-5f);
    EXPECT_EQ(c.windowHoldMeta.y, 18.0f);
    EXPECT_EQ(c.windowHoldRect.z, 300.0f);
  }
}

// Turning scrub off zeroes only the strength in scrubMeta; the heat points are still sent.
TEST_F(ConstantsBuild, ScrubOffStillSendsHeatPoints) {
  settings.scrubEnabled = false;
  state.scrubPoints.push_back({1, 2, 0.5f, Now, 1000});
  build();
  EXPECT_EQ(c.scrubMeta.x, 0.0f);
  EXPECT_FLOAT_EQ(c.heatPoints[0].z, 0.5f);
  settings.scrubEnabled = true;
  build();
  EXPECT_EQ(c.scrubMeta.x, settings.scrubStrength);
}

// Cloud time is now modulo 600000 ms, in seconds: 1234567 gives 34567 ms, or 34.567, and
// 6000000000 is an exact multiple, giving 0.
TEST_F(ConstantsBuild, CloudTimeWrapsEvery600Seconds) {
  struct Row { uint64_t now; float seconds; };
  const Row rows[] = {{0, 0.0f}, {600000, 0.0f}, {6000000000ull, 0.0f}, {599999, 599.999f}, {600500, 0.5f},
                      {1234567, 34.567f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.now);
    build(r.now);
    EXPECT_FLOAT_EQ(c.atmoMeta2.z, r.seconds);
  }
}

// A zero-size output gives inverse sizes of 0 rather than infinity.
TEST_F(ConstantsBuild, ZeroOutputSizeGivesNoInfinity) {
  output = {};
  build();
  EXPECT_EQ(c.invSize[0], 0.0f);
  EXPECT_EQ(c.invSize[1], 0.0f);
}

}  // namespace
