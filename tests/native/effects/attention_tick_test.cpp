// The attention steps inside the real frame tick: their order, what focus
// and screenshot mode let run, and the helper poll right after focus goes on.
#include <gtest/gtest.h>

#include "app/mouse_hook.h"
#include "app/commands.h"
#include "effects/click_memory.h"
#include "effects/dwell.h"
#include "effects/residuals.h"
#include "effects/smart_target.h"
#include "effects/focus.h"
#include "effects/semantic_link.h"
#include "fake_platform.h"

namespace {

class AttentionTick : public ::testing::Test {
 protected:
  SemanticSharedBlock block{};

  void SetUp() override {
    resetWorld();
    initialiseSemanticBlock(block, false);
    semanticLink = SemanticLink{};
    semanticLink.block = &block;
    fake.cursor = IntPoint{600, 400};
  }
  void TearDown() override { semanticLink = SemanticLink{}; }

  void publishElement(float l, float t, float r, float b) {
    block.elementValid = 1;
    block.elementKind = 1;
    const float e[4] = {l, t, r, b};
    for (int i = 0; i < 4; ++i) block.elementBounds[i] = e[i];
    ++block.sequence;
  }
  void tick(uint64_t after) {
    fake.now += after;
    frameTick();
  }
};

}  // namespace

TEST_F(AttentionTick, FocusOnPollsAtOnceAndTheDwellTakesTheElementInTheSameTick) {
  publishElement(500, 300, 700, 340);
  semanticLink.lastPollAt = fake.now - 5;  // a recent poll must not delay the first one
  toggleFocus();
  EXPECT_EQ(semanticLink.lastPollAt, 0u);
  EXPECT_EQ(fake.semanticActiveCalls, (std::vector<bool>{true}));
  tick(7);
  ASSERT_TRUE(effectState.smart.rawTarget.valid);
  EXPECT_EQ(semanticLink.lastPollAt, fake.now);
  EXPECT_EQ(countLog("SMART target kind=1 208x48"), 1);
  EXPECT_TRUE(isSameTarget(effectState.dwell.element, effectState.smart.rawTarget));

  // A qualified dwell on the element leaves a ghost when the element changes.
  tick(1000);
  tick(16);
  ASSERT_TRUE(effectState.dwell.qualified);
  publishElement(1200, 700, 1400, 740);
  tick(45);
  // The smart target leaves the old element as a ghost first; the dwell's
  // residual of the same element then refreshes that ghost.
  ASSERT_EQ(effectState.ghosts.size(), 1u);
  EXPECT_FLOAT_EQ(effectState.ghosts[0].strength, 1.12f);
  EXPECT_EQ(effectState.ghosts[0].durationMs, 10553u);
  EXPECT_EQ(countLog("ATTENTION residual semantic kind=1 held=1068 ms duration=10553"), 1);
}

TEST_F(AttentionTick, TrailPointsOnlyWhileFocusedAndMovingAndNothingInScreenshotMode) {
  toggleFocus();
  tick(7);
  tick(300);
  EXPECT_TRUE(effectState.trailPoints.empty()) << "a still cursor leaves no trail";
  fake.cursor = IntPoint{700, 450};
  tick(300);
  ASSERT_EQ(effectState.trailPoints.size(), 1u);
  EXPECT_EQ(effectState.cursor.trailSamplePos, fake.cursor);

  // Screenshot mode freezes everything: no trail, no expiry, no poll.
  appShell.screenshotMode = true;
  const uint64_t lastPoll = semanticLink.lastPollAt;
  publishElement(500, 300, 700, 340);
  fake.cursor = IntPoint{900, 600};
  tick(5000);
  EXPECT_EQ(effectState.trailPoints.size(), 1u);
  EXPECT_EQ(semanticLink.lastPollAt, lastPoll);
  appShell.screenshotMode = false;
  tick(7);
  EXPECT_TRUE(effectState.smart.rawTarget.valid);
  EXPECT_EQ(effectState.trailPoints.size(), 1u) << "the old point expired, the new one was sampled";
  EXPECT_EQ(effectState.trailPoints[0].startTick, fake.now);
}

TEST_F(AttentionTick, FocusOffStillExpiresAndLetsTheBlendsFall) {
  publishElement(500, 300, 700, 340);
  toggleFocus();
  for (int i = 0; i < 40; ++i) tick(16);
  ASSERT_GT(effectState.smart.targetBlend, 0.9f);
  pushTrailPoint(effectState, 1, 1, fake.now, 300, 1.0f);
  toggleFocus();
  const uint64_t lastPoll = semanticLink.lastPollAt;
  tick(16);
  tick(16);
  EXPECT_LT(effectState.smart.targetBlend, 0.9f);
  EXPECT_EQ(semanticLink.lastPollAt, lastPoll) << "no poll with focus off";
  tick(300);
  EXPECT_TRUE(effectState.trailPoints.empty()) << "expiry runs while the fade does";
  EXPECT_EQ(effectState.dwell.startAt, 0u);
}
