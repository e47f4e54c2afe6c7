// The content-motion probe: its region and sample points, the comparison of
// sampled texels in both texel sizes, and the probe's rhythm of copies and
// one-behind reads.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "effects/motion_probe.h"
#include "fake_platform.h"

namespace {

// Builds a state whose only set fields are a valid WindowContext window and its blend, the two
// inputs probeRegion reads from the smart target.
SmartTargetState windowOf(float l, float t, float r, float b, float blend) {
  SmartTargetState s;
  s.window = AttentionRect{l, t, r, b, WindowContext, true};
  s.windowBlend = blend;
  return s;
}

TEST(ProbeRegion, WindowOrWholeOutputAndTheInset) {
  struct Case {
    const char* why;
    SmartTargetState smart;
    int32_t W, H;
    ProbeRegion inset;
  };
  // Whole output: 1920 / 12 = 160 and 1080 / 12 = 90. A 1200 × 600 window is inset by 100 and 50.
  // A window clamped to 1800..1920 by 900..1080 is inset by 120 / 12 = 10 and 180 / 12 = 15. The
  // NaN row gives what a left edge of 0 gives: 400 / 12 → 33 and 300 / 12 = 25.
  const Case cases[] = {
      {"no window: the whole output inset by a twelfth", SmartTargetState{}, 1920, 1080, {160, 90, 1760, 990}},
      {"a 1200 px window is inset by 100 px", windowOf(100.2f, 50.7f, 1299.5f, 650.0f, 0.3f), 1920, 1080,
       {200, 100, 1200, 600}},
      {"a blend of 0.2 is not enough", windowOf(100, 50, 1300, 650, 0.2f), 1920, 1080, {160, 90, 1760, 990}},
      {"96 x 72 after clamping is enough", windowOf(-10, -10, 96, 72, 1.0f), 1920, 1080, {8, 6, 88, 66}},
      {"95 px wide is not", windowOf(0, 0, 95, 500, 1.0f), 1920, 1080, {160, 90, 1760, 990}},
      {"a window beyond the output clamps to it", windowOf(1800, 900, 5000, 5000, 1.0f), 1920, 1080,
       {1810, 915, 1910, 1065}},
      {"an output below 60 px insets by 4", SmartTargetState{}, 50, 40, {4, 4, 46, 36}},
      {"a 1 px output still gives a region", SmartTargetState{}, 1, 1, {0, 0, 1, 1}},
      {"a NaN window edge does not break the conversion", windowOf(NAN, 0, 400, 300, 1.0f), 1920, 1080,
       {33, 25, 367, 275}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const ProbeRegion r = probeRegion(c.smart, c.W, c.H);
    EXPECT_EQ(r.x0, c.inset.x0);
    EXPECT_EQ(r.y0, c.inset.y0);
    EXPECT_EQ(r.x1, c.inset.x1);
    EXPECT_EQ(r.y1, c.inset.y1);
  }
}

// Sample k lies in column k % 4 and row k / 4, at the 1/8, 3/8, 5/8 and 7/8 points of the region.
TEST(ProbeRegion, SamplePointsAtEighthsRowByRow) {
  IntPoint p[16];
  probeSamplePoints(ProbeRegion{160, 90, 1760, 990}, 1920, 1080, p);
  // The region is 1600 wide, so each eighth is 200: 160 + 200 = 360, then steps of 400.
  const int32_t xs[4] = {360, 760, 1160, 1560};
  // The region is 900 high, so each eighth is 112.5. The sums 202.5, 427.5, 652.5 and 877.5 drop
  // their halves.
  const int32_t ys[4] = {202, 427, 652, 877};
  for (int k = 0; k < 16; ++k) EXPECT_EQ(p[k], (IntPoint{xs[k % 4], ys[k / 4]})) << k;

  // A 1 × 1 output puts every sample on the only texel.
  probeSamplePoints(ProbeRegion{0, 0, 1, 1}, 1, 1, p);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(p[k], (IntPoint{0, 0})) << "clamped into a 1 x 1 output";
}

TEST(TexelComparison, ThresholdsOfBothTexelSizes) {
  struct Case {
    const char* why;
    bool eightBytes;
    std::vector<std::pair<int, uint64_t>> changes;  // texel, xor-free new value
    int changed;
    uint32_t total;
    bool motion;
  };
  // Before: every texel 0x80 in each byte.
  const uint64_t grey = 0x8080808080808080ull;
  // A 4-byte texel counts its low three bytes. A byte difference of 19 (0x13) marks a texel
  // changed, and 18 does not. 0x1B1C adds 27 + 28 = 55 per texel, and 0x1C1C adds 56. Two changed
  // texels are motion only when the total passes 110, while three changed texels are motion even
  // with a total of 57. An 8-byte texel needs 35 (0x23) to count as changed, and 34 does not.
  const Case cases[] = {
      {"2 changed texels totalling exactly 110", false,
       {{0, grey + 0x1B1C}, {5, grey + 0x1B1C}}, 2, 110, false},  // 27 + 28 each
      {"2 changed texels totalling 111", false, {{0, grey + 0x1B1C}, {5, grey + 0x1C1C}}, 2, 111, true},
      {"3 texels just past 18", false, {{1, grey + 0x13}, {2, grey + 0x13}, {3, grey + 0x13}}, 3, 57, true},
      {"a difference of 18 does not count", false, {{1, grey + 0x12}, {2, grey + 0x12}, {3, grey + 0x12}}, 0, 54,
       false},
      {"the fourth byte of a 4-byte texel is ignored", false,
       {{1, grey ^ 0xFF000000ull}, {2, grey ^ 0xFF000000ull}, {3, grey ^ 0xFF000000ull}}, 0, 0, false},
      {"an 8-byte texel's alpha bytes count", true, {{1, grey + (0x23ull << 56)}}, 1, 35, false},
      {"34 is not a change of an 8-byte texel", true,
       {{1, grey + (0x22ull << 56)}, {2, grey + (0x22ull << 48)}, {3, grey + 0x22}}, 0, 102, false},
      {"a byte-wise difference, not a 16-bit channel one", true, {{1, grey + 0x0100}}, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    uint64_t before[16], after[16];
    // In the 4-byte case only the low 32 bits of grey are used, so the upper bytes are zero on
    // both sides.
    for (int k = 0; k < 16; ++k) before[k] = after[k] = c.eightBytes ? grey : (grey & 0xFFFFFFFFull);
    // Changes are masked the same way, so only the texel's own bytes differ.
    for (const auto& [k, v] : c.changes) after[k] = c.eightBytes ? v : (v & 0xFFFFFFFFull);
    const TexelComparison r = compareTexels(before, after, c.eightBytes);
    EXPECT_EQ(r.changed, c.changed);
    EXPECT_EQ(r.total, c.total);
    // isContentMotion decides from the counts alone.
    EXPECT_EQ(isContentMotion(r), c.motion);
  }
}

// Their four addresses give each pipeline field a distinct non-null pointer, so the gate cases can
// null one field at a time.
int pipelineToken[4];

class Probe : public ::testing::Test {
 protected:
  // Focus is on and the cursor last moved at 1000, so probes at 1700 or later pass the rest gate.
  // The output is 1920 × 1080 with no window, the same region as the sample-point test.
  void SetUp() override {
    resetWorld();
    effectState.focusOn = true;
    effectState.cursor.lastMotionAt = 1000;
    GpuPipeline& g = gpuPipeline;
    g.outputRect = OutputRect{0, 0, 1920, 1080};
    g.context = reinterpret_cast<ID3D11DeviceContext*>(&pipelineToken[0]);
    g.captureTexture = reinterpret_cast<ID3D11Texture2D*>(&pipelineToken[1]);
    g.motionStaging[0] = reinterpret_cast<ID3D11Texture2D*>(&pipelineToken[2]);
    g.motionStaging[1] = reinterpret_cast<ID3D11Texture2D*>(&pipelineToken[3]);
    g.frameReady = true;
    g.captureFormat = 87;  // B8G8R8A8_UNORM
  }
  // Every fake screen texel takes the same value, so the sampled points all read it.
  void screen(uint32_t texel) {
    for (uint64_t& t : fake.screenTexels) t = texel;
  }
  // Each call is one probe at time t. The copy and read callbacks go through the tick platform,
  // whose calls the fake records.
  void probeAt(uint64_t t) {
    probeContentMotion(effectState, settings, captureView(gpuPipeline), t,
                       MotionTexelAccess{tickPlatform().copyMotionTexels, tickPlatform().readMotionTexels});
  }
  MotionProbeState& m() { return effectState.motion; }
};

TEST_F(Probe, CopiesFirstTakesABaselineSecondThenComparesOneProbeBehind) {
  screen(0x00101010);
  // The first probe copies into staging 0 and reads nothing, because no earlier copy exists yet.
  probeAt(2000);
  EXPECT_EQ(fake.motionCopyTargets, (std::vector<int32_t>{0}));
  EXPECT_TRUE(fake.motionReadSources.empty()) << "the first probe only copies";
  EXPECT_TRUE(m().stagingPrimed);
  // Sample 5 is column 1 and row 1, which is (760, 427) from the eighths test.
  EXPECT_EQ(fake.lastMotionPoints[5], (IntPoint{760, 427}));

  screen(0x00808080);  // the content changes before the second probe
  // The second probe copies into staging 1 and reads staging 0. Its texels become the baseline,
  // and contentChangedAt takes the probe time (2360).
  probeAt(2360);
  EXPECT_EQ(fake.motionCopyTargets, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(fake.motionReadSources, (std::vector<int32_t>{0})) << "reads what the previous probe copied";
  EXPECT_TRUE(m().baselineValid);
  EXPECT_EQ(m().contentChangedAt, 2360u);
  EXPECT_EQ(m().snapshot[0], 0x00101010u) << "the baseline is the first probe's texels";
  EXPECT_TRUE(fake.log.empty());

  screen(0x00C0C0C0);
  probeAt(2720);  // compares the second probe's texels with the first's
  EXPECT_EQ(fake.motionReadSources, (std::vector<int32_t>{0, 1}));
  // The read of staging 1 holds 0x80 texels against a baseline of 0x10, so motion is seen and
  // logged once.
  EXPECT_TRUE(m().contentMoving);
  EXPECT_EQ(m().contentChangedAt, 2720u);
  EXPECT_EQ(countLog("SLEEP content motion detected"), 1);

  screen(0x00F0F0F0);
  probeAt(3080);  // still moving (0x80 -> 0xC0): the time follows, the line is not repeated
  EXPECT_EQ(m().contentChangedAt, 3080u);
  EXPECT_EQ(countLog("SLEEP content motion detected"), 1);

  probeAt(3440);  // 0xC0 -> 0xF0 seen now
  probeAt(3800);  // 0xF0 -> 0xF0: static again
  // Reads lag one probe: 3440 sees 0xC0 → 0xF0 and 3800 sees 0xF0 → 0xF0, so the content turns
  // static at 3800.
  EXPECT_FALSE(m().contentMoving);
  EXPECT_EQ(m().contentChangedAt, 3800u);
  EXPECT_EQ(countLog("SLEEP content became static"), 1);
  probeAt(4160);
  // Only the static line and the motion line were logged, and the static line is not repeated.
  EXPECT_EQ(m().contentChangedAt, 3800u) << "static content leaves the time alone";
  EXPECT_EQ(fake.log.size(), 2u);
}

TEST_F(Probe, EightByteTexelsCompareAllEightBytes) {
  gpuPipeline.captureFormat = 10;  // R16G16B16A16_FLOAT
  for (uint64_t& t : fake.screenTexels) t = 0x3C003C003C003C00ull;
  // The probes at 2000 and 2400 prime the staging and take an all-1.0 baseline.
  probeAt(2000);
  probeAt(2400);
  for (int k = 0; k < 3; ++k) fake.screenTexels[k] = 0x0000'3C00'3C00'3C00ull;  // alpha 1.0 -> 0
  // The probe at 2800 copies the changed alpha, and 3200 reads it, so only the fourth probe can
  // see the change.
  probeAt(2800);
  probeAt(3200);
  EXPECT_TRUE(m().contentMoving) << "three texels whose alpha moved";
}

TEST_F(Probe, Gates) {
  struct Case {
    const char* why;
    std::function<void()> arrange;
    uint64_t at;
    bool probes;
  };
  // Each gate is probed at its edge. The cursor must have rested at least 700 ms (2000 - 1300),
  // and probes must be at least 360 ms apart (2000 - 1640). lastMotionAt 0 counts as no motion,
  // and a missing frame, staging texture or context blocks the probe.
  const Case cases[] = {
      {"the cursor rested 699 ms", [] { effectState.cursor.lastMotionAt = 1301; }, 2000, false},
      {"the cursor rested 700 ms", [] { effectState.cursor.lastMotionAt = 1300; }, 2000, true},
      {"no cursor motion yet", [] { effectState.cursor.lastMotionAt = 0; }, 2000, false},
      {"359 ms after the last probe", [] { effectState.motion.lastProbeAt = 1641; }, 2000, false},
      {"360 ms after it", [] { effectState.motion.lastProbeAt = 1640; }, 2000, true},
      {"no frame yet", [] { gpuPipeline.frameReady = false; }, 2000, false},
      {"a staging texture missing", [] { gpuPipeline.motionStaging[1] = nullptr; }, 2000, false},
      {"no context", [] { gpuPipeline.context = nullptr; }, 2000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Calling SetUp restores the fixture before each case, since the table runs inside one test.
    SetUp();
    c.arrange();
    probeAt(c.at);
    EXPECT_EQ(fake.motionCopyTargets.size(), c.probes ? 1u : 0u);
    EXPECT_EQ(m().lastProbeAt, c.probes ? c.at : effectState.motion.lastProbeAt);
  }
}

TEST_F(Probe, FocusOffFollowsTheClockSleepOffFreezesAndAFailedMapKeepsTheSnapshot) {
  // With focus off, the probe drops its baseline and sets contentChangedAt to the current time on
  // every call.
  m().baselineValid = true;
  m().contentChangedAt = 500;
  effectState.focusOn = false;
  settings.sleepEnabled = false;
  probeAt(2000);
  probeAt(2016);
  EXPECT_FALSE(m().baselineValid);
  EXPECT_EQ(m().contentChangedAt, 2016u) << "on every tick, whatever sleepEnabled says";

  // With focus on but sleep disabled, the probe does nothing: no copy, and neither time moves.
  SetUp();
  settings.sleepEnabled = false;
  m().baselineValid = true;
  m().contentChangedAt = 500;
  const MotionProbeState before = m();
  probeAt(5000);
  EXPECT_EQ(m().contentChangedAt, before.contentChangedAt);
  EXPECT_EQ(m().lastProbeAt, before.lastProbeAt);
  EXPECT_TRUE(fake.motionCopyTargets.empty());

  // The probes at 2000 and 2400 take a 0x20 baseline before the map starts failing.
  SetUp();
  screen(0x00202020);
  probeAt(2000);
  probeAt(2400);
  fake.motionMapFails = true;
  screen(0x00F0F0F0);
  probeAt(2800);
  // The index advances before the read, so a failed map still moves the rhythm forward. The
  // snapshot and the moving flag stay as they were.
  EXPECT_EQ(m().stagingIndex, 1) << "switched before the read";
  EXPECT_EQ(m().snapshot[0], 0x00202020u);
  EXPECT_FALSE(m().contentMoving);
  fake.motionMapFails = false;
  // The next probe reads staging 0, which was filled at 2800, so the 0xF0 content is seen one
  // probe late.
  probeAt(3200);
  EXPECT_EQ(fake.motionReadSources.back(), 0) << "the texture filled by the probe whose map failed";
  EXPECT_TRUE(m().contentMoving);
}

}  // namespace
