// Sleep, wake, scrub heat, the probe and the selection hold as the real frame
// tick steps them, with the pacing they ask for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/frame_tick.h"
#include "app/commands.h"
#include "effects/focus.h"
#include "effects/semantic_link.h"
#include "fake_platform.h"

namespace {

// Four distinct non-null addresses that SetUp writes into the pipeline's context and texture
// pointers.
int pipelineToken[4];

class StillnessTick : public ::testing::Test {
 protected:
  // Starts with the cursor at (500, 400) and focus on. One tick builds the pipeline, which is
  // checked before its pointers are overwritten.
  void SetUp() override {
    resetWorld();
    fake.cursor = {500, 400};
    toggleFocus();
    frameTick();
    ASSERT_TRUE(gpuPipeline.gpuReady);
    GpuPipeline& g = gpuPipeline;
    g.context = reinterpret_cast<ID3D11DeviceContext*>(&pipelineToken[0]);
    g.captureTexture = reinterpret_cast<ID3D11Texture2D*>(&pipelineToken[1]);
    g.motionStaging[0] = reinterpret_cast<ID3D11Texture2D*>(&pipelineToken[2]);
    g.motionStaging[1] = reinterpret_cast<ID3D11Texture2D*>(&pipelineToken[3]);
    g.captureFormat = 87;
  }
  // Advances the fake clock by step and ticks, stopping before a step would pass the end.
  // ticksFor(50) runs three ticks (48 ms) and drops the remaining 2 ms; ticksFor(7900) runs 493
  // ticks, 7888 ms.
  void ticksFor(uint64_t ms, uint64_t step = 16) {
    for (uint64_t end = fake.now + ms; fake.now + step <= end;) {
      fake.now += step;
      frameTick();
    }
  }
  const SleepState& sleep() { return effectState.sleep; }
  // rfind at position 0 is a prefix test, used for log lines whose tail carries varying values.
  static int linesStartingWith(const std::string& prefix) {
    int n = 0;
    for (const std::string& l : fake.log) n += l.rfind(prefix, 0) == 0;
    return n;
  }
};

// Rest starts at the SetUp tick, so the view is still awake after 7888 ms and asleep by 8080 ms
// (7888 plus 12 ticks of 16 ms).
TEST_F(StillnessTick, AStillMouseOverStillContentSleepsAndMouseMotionWakesIt) {
  ticksFor(7900);
  EXPECT_FALSE(sleep().sleeping);
  EXPECT_TRUE(effectState.motion.baselineValid) << "the probe ran while the mouse rested";
  EXPECT_EQ(appShell.timerIntervalMs, 20u);

  ticksFor(200);
  ASSERT_TRUE(sleep().sleeping);
  ASSERT_EQ(linesStartingWith("SLEEP enter idle="), 1);
  EXPECT_EQ(appShell.timerIntervalMs, 33u);

  ticksFor(3000);
  EXPECT_GT(sleep().sleepBlend, 0.01f);
  fake.cursor = {510, 400};  // more than 3 px
  ticksFor(16);
  EXPECT_TRUE(sleep().dispersing);
  EXPECT_FALSE(sleep().sleeping);
  EXPECT_EQ(sleep().energyLastPos, (IntPoint{510, 400}));
  EXPECT_EQ(linesStartingWith("WAKE dispersion start reason=mouse motion fromSleep="), 1);
  EXPECT_EQ(appShell.timerIntervalMs, 16u) << "a calm dispersion";

  // Fast back-and-forth motion feeds the energy and speeds the frames up.
  for (int i = 0; i < 20; ++i) {
    // Alternates 60 px per 16 ms tick for 20 ticks, driving the wake energy up.
    fake.cursor = {i % 2 ? 510 : 570, 400};
    ticksFor(16);
  }
  EXPECT_GT(sleep().wakeEnergy, 0.08f);
  // Energy above 0.08 while dispersing maps to 7 in the pacing table.
  EXPECT_EQ(appShell.timerIntervalMs, 7u);
  ticksFor(3000);
  EXPECT_FALSE(sleep().dispersing);
  EXPECT_EQ(countLog("WAKE dispersion energy 50%"), 1);
}

TEST_F(StillnessTick, ScrubHeatOnlyWhenTheCursorMovedAndNotWhileAsleep) {
  fake.cursor = {520, 400};
  // Three ticks: the first sees the 20 px move and adds one scrub point, and the two still ticks
  // add none.
  ticksFor(50);
  ASSERT_EQ(effectState.scrubPoints.size(), 1u);
  const uint64_t last = effectState.cursor.lastScrubAt;
  ticksFor(200);
  EXPECT_EQ(effectState.cursor.lastScrubAt, last) << "a still cursor scrubs nothing";

  // A move of 2 px is no motion, so step 8 does not wake: the scrub step
  // runs but adds nothing while asleep (the sleep step later in the tick
  // ends this sleep, since the mouse has not rested long enough).
  effectState.sleep.sleeping = true;
  fake.cursor = {522, 400};
  ticksFor(16);
  // The trail sample still follows the cursor while asleep.
  EXPECT_EQ(effectState.cursor.trailSamplePos, (IntPoint{522, 400}));
  EXPECT_EQ(effectState.scrubPoints.size(), 1u) << "asleep: nothing is added";
  EXPECT_EQ(effectState.cursor.lastScrubAt, last);
}

TEST_F(StillnessTick, ScreenshotModeSkipsTheSelectionTheProbeAndTheSleepState) {
  ticksFor(1000);
  effectState.selection.preFrameWanted = true;
  // One 960×540 frame queued for the selection read-back.
  fake.halfResFrames.push_back(std::vector<uint32_t>(960 * 540, 0u));
  appShell.screenshotMode = true;
  // A snapshot of the probe state, so it can be compared after the screenshot-mode ticks.
  const MotionProbeState probe = effectState.motion;
  const size_t copies = fake.motionCopyTargets.size();
  ticksFor(2000);
  EXPECT_EQ(fake.readBackCalls, 0);
  EXPECT_EQ(fake.motionCopyTargets.size(), copies);
  EXPECT_EQ(effectState.motion.lastProbeAt, probe.lastProbeAt);
  EXPECT_TRUE(effectState.selection.preFrameWanted);

  appShell.screenshotMode = false;
  // The first tick out of screenshot mode reads the queued frame back.
  ticksFor(16);
  EXPECT_EQ(fake.readBackCalls, 1);
  EXPECT_EQ(countLog("SELECTION pre-frame captured half-res"), 1);
  EXPECT_EQ(effectState.selection.preFrameWidth, 960);
}

TEST_F(StillnessTick, ADragIsHeldFromTheHelpersPublishedSelection) {
  SemanticSharedBlock block;
  initialiseSemanticBlock(block, true);
  // A nonzero sequence marks the block as published.
  block.sequence = 7;
  block.selectionCount = 1;
  const float rect[4] = {450, 390, 620, 410};
  std::copy(rect, rect + 4, block.selectionBounds[0]);
  semanticLink.block = &block;

  SelectionState& sel = effectState.selection;
  sel.pending = true;
  sel.releasedAt = fake.now;
  sel.dragRect = AttentionRect{450, 385, 600, 415, TextSelection, true};
  ticksFor(160);
  // ticksFor(160) is ten ticks, 160 ms after release. The next tick reaches 176 ms, past the 170
  // ms hold-off.
  EXPECT_TRUE(sel.pending) << "not before 170 ms";
  ticksFor(16);
  // Cleared before the local block goes out of scope.
  semanticLink.block = nullptr;
  EXPECT_FALSE(sel.pending);
  ASSERT_EQ(sel.rects.size(), 1u);
  // The published bounds (450, 410) padded by 2.5 px, not the drag rect, whose bottom is 415.
  EXPECT_FLOAT_EQ(sel.rects[0].left, 447.5f);
  EXPECT_FLOAT_EQ(sel.rects[0].bottom, 412.5f);
  EXPECT_EQ(countLog("SELECTION exact UIA rects=1 duration=18000 ms"), 1);

  // Nothing published (sequence 0): the visual difference is tried and,
  // without a pre-frame, nothing new is held.
  block.sequence = 0;
  semanticLink.block = &block;
  sel.pending = true;
  sel.releasedAt = fake.now;
  // Twelve ticks, 192 ms, which is past the 170 ms hold-off.
  ticksFor(200);
  semanticLink.block = nullptr;
  EXPECT_EQ(countLog("SELECTION no reliable text highlight detected; no hold created"), 1);
  // The hold from the first drag is still there.
  EXPECT_EQ(sel.rects.size(), 1u);
}

TEST_F(StillnessTick, ANewWindowContextWakesASleepingView) {
  // 9000 ms of rest is well past the roughly 8 s at which sleep began above.
  ticksFor(9000);
  ASSERT_TRUE(sleep().sleeping);
  ticksFor(4000);
  ASSERT_GT(sleep().sleepBlend, 0.01f);

  SemanticSharedBlock block;
  initialiseSemanticBlock(block, true);
  block.sequence = 3;
  block.windowValid = 1;
  const float window[4] = {200, 100, 1400, 900};
  std::copy(window, window + 4, block.windowBounds);
  semanticLink.block = &block;
  semanticLink.lastPollAt = 0;
  ticksFor(16);
  semanticLink.block = nullptr;
  EXPECT_TRUE(sleep().dispersing);
  EXPECT_EQ(linesStartingWith("WAKE dispersion start reason=window context fromSleep="), 1);
  EXPECT_FALSE(effectState.motion.baselineValid) << "the new window's content needs a new baseline";
}

}  // namespace
