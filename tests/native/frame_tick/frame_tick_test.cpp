// The whole frame tick against a fake platform and GPU, with the real effect
// state, settings, pacing and focus toggle.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "app/frame_tick.h"
#include "app/pacing.h"
#include "app/commands.h"
#include "effects/focus.h"
#include "fake_platform.h"

namespace {

class FrameTick : public ::testing::Test {
 protected:
  void SetUp() override { resetWorld(); }

  void tickAt(uint64_t now) {
    fake.now = now;
    frameTick();
  }
  void tickAfter(uint64_t ms) { tickAt(fake.now + ms); }

  // Focus on and one tick: a pipeline stands and a frame was presented.
  void startRunning() {
    toggleFocus();
    frameTick();
    ASSERT_TRUE(gpuPipeline.gpuReady);
    ASSERT_EQ(fake.presentCalls, 1);
  }
};

TEST_F(FrameTick, FirstTickHasNoTimeStepAndStepsAreCappedAt100) {
  effectState.focusOn = true;
  settings.focusInMs = 1000.0f;
  tickAt(50000);
  EXPECT_EQ(effectState.lastTickAt, 50000u);
  EXPECT_EQ(effectState.focusFade, 0.0f);

  tickAt(50040);
  EXPECT_FLOAT_EQ(effectState.focusFade, 0.04f);
  tickAt(55040);  // a 5 s stall advances by 100 ms only
  EXPECT_FLOAT_EQ(effectState.focusFade, 0.14f);
  tickAt(55139);  // 99 ms stays 99
  EXPECT_FLOAT_EQ(effectState.focusFade, 0.239f);
  EXPECT_EQ(effectState.lastTickAt, 55139u);
}

TEST_F(FrameTick, FocusFadesInOverFocusInMsAndOutOverFocusOutMs) {
  startRunning();
  for (int i = 0; i < 12; ++i) tickAfter(50);  // 600 of 650 ms
  EXPECT_NEAR(effectState.focusFade, 600.0f / 650.0f, 1e-5f);
  EXPECT_EQ(appShell.timerIntervalMs, 7u);  // a fade in progress runs at 7 ms
  tickAfter(50);
  tickAfter(50);
  EXPECT_EQ(effectState.focusFade, 1.0f);

  toggleFocus();
  tickAfter(56);
  EXPECT_NEAR(effectState.focusFade, 1.0f - 56.0f / 560.0f, 1e-5f);
  EXPECT_EQ(fake.presentCalls, 16);  // frames keep coming while it falls
}

TEST_F(FrameTick, FadeDurationsHaveA50msFloor) {
  struct Row {
    float durationMs;
    float fadeAfter25ms;
  };
  const Row rows[] = {{50.0f, 0.5f}, {20.0f, 0.5f}, {0.0f, 0.5f}, {NAN, 0.5f}, {51.0f, 25.0f / 51.0f}, {100.0f, 0.25f}};
  for (const Row& row : rows) {
    resetWorld();
    settings.focusInMs = row.durationMs;
    settings.focusOutMs = row.durationMs;
    effectState.focusOn = true;
    tickAt(1000);
    tickAt(1025);
    EXPECT_FLOAT_EQ(effectState.focusFade, row.fadeAfter25ms) << "in " << row.durationMs;
    effectState.focusOn = false;
    effectState.focusFade = 1.0f;
    tickAt(1050);
    EXPECT_FLOAT_EQ(effectState.focusFade, 1.0f - row.fadeAfter25ms) << "out " << row.durationMs;
  }
}

TEST_F(FrameTick, FadeOutClampsAtZero) {
  effectState.focusFade = 0.01f;
  effectState.lidActive = true;  // keeps the tick from idling
  effectState.lidStartAt = 1000;
  tickAt(1000);
  tickAt(1100);
  EXPECT_EQ(effectState.focusFade, 0.0f);
}

TEST_F(FrameTick, LidCurveReachesEighthAtHalfTimeAndEndsAt1300) {
  fake.now = 20000;
  startLidEffect();  // focus stays off
  EXPECT_EQ(appShell.timerIntervalMs, 7u);
  EXPECT_TRUE(appShell.highResTimerOn);
  tickAt(20000);
  EXPECT_FLOAT_EQ(fake.lastLidAlpha, 1.0f);
  tickAt(20650);
  EXPECT_FLOAT_EQ(fake.lastLidAlpha, 0.125f);
  EXPECT_TRUE(effectState.lidActive);
  tickAt(21299);
  EXPECT_TRUE(effectState.lidActive);
  EXPECT_GT(fake.lastLidAlpha, 0.0f);

  // The first tick at or after 1300 ms ends it; with focus off the tick idles.
  const int presents = fake.presentCalls;
  tickAt(21300);
  EXPECT_FALSE(effectState.lidActive);
  EXPECT_EQ(fake.presentCalls, presents);
  EXPECT_FALSE(gpuPipeline.gpuReady);
  EXPECT_EQ(appShell.timerIntervalMs, 250u);
  EXPECT_FALSE(appShell.highResTimerOn);
}

TEST_F(FrameTick, SecondLidStartRestartsTheFade) {
  fake.now = 20000;
  startLidEffect();
  tickAt(20000);
  fake.now = 20500;
  startLidEffect();
  EXPECT_EQ(effectState.lidStartAt, 20500u);
  EXPECT_EQ(effectState.lidRequestedAt, 20500u);
  tickAt(21150);
  EXPECT_FLOAT_EQ(fake.lastLidAlpha, 0.125f);
}

TEST_F(FrameTick, IdleReleasesThePipelineAndSlowsDown) {
  startRunning();
  while (effectState.focusFade < 1.0f) tickAfter(50);
  EXPECT_TRUE(appShell.highResTimerOn);
  // Focus off with no lid effect turns the resolution off at once; the
  // fade-out still renders.
  toggleFocus();
  EXPECT_FALSE(appShell.highResTimerOn);
  EXPECT_EQ(fake.endCalls, 1);
  int ticks = 0;
  while (gpuPipeline.gpuReady && ticks < 100) {
    tickAfter(16);
    ++ticks;
  }
  EXPECT_EQ(ticks, 35);  // 560 ms in steps of 16: the first with fade <= 0.001
  EXPECT_EQ(fake.releaseCalls, 1);
  EXPECT_EQ(appShell.timerIntervalMs, 250u);

  // Idle ticks do no GPU work and release nothing more.
  const int acquires = fake.acquireCalls;
  tickAfter(250);
  tickAfter(250);
  EXPECT_EQ(fake.acquireCalls, acquires);
  EXPECT_EQ(fake.initCalls, 1);
  EXPECT_EQ(fake.releaseCalls, 1);
}

TEST_F(FrameTick, IdleTurnsResolutionOffAndReplacesSafeModeStartInterval) {
  appShell.timerIntervalMs = 1000;
  appShell.highResTimerOn = true;
  appShell.winmmModule = reinterpret_cast<void*>(1);
  tickAt(5000);
  EXPECT_EQ(appShell.timerIntervalMs, 250u);
  EXPECT_FALSE(appShell.highResTimerOn);
  EXPECT_EQ(fake.initCalls, 0);
  EXPECT_EQ(fake.releaseCalls, 0);  // nothing stood
}

TEST_F(FrameTick, MonitorTestIsHalfOpen) {
  fake.monitors = {OutputRect{0, 0, 1920, 1080}, OutputRect{1920, 0, 2560, 1440}};
  fake.cursor = IntPoint{100, 100};
  startRunning();
  EXPECT_EQ(gpuPipeline.outputRect.left, 0);

  fake.cursor = IntPoint{1919, 1079};
  tickAfter(16);
  EXPECT_TRUE(gpuPipeline.gpuReady);
  EXPECT_EQ(fake.releaseCalls, 0);

  fake.cursor = IntPoint{1920, 500};
  const int presents = fake.presentCalls;
  tickAfter(16);
  EXPECT_EQ(countLog("MONITOR switch: rebuilding compositor on cursor display"), 1);
  EXPECT_EQ(fake.releaseCalls, 1);
  EXPECT_EQ(gpuPipeline.gpuRetryAt, fake.now + 60);
  EXPECT_EQ(fake.presentCalls, presents);

  const uint64_t switchedAt = fake.now;
  tickAt(switchedAt + 59);
  EXPECT_EQ(fake.initCalls, 1);
  tickAt(switchedAt + 60);
  EXPECT_EQ(fake.initCalls, 2);
  EXPECT_EQ(gpuPipeline.outputRect.left, 1920);
  EXPECT_EQ(gpuPipeline.gpuRetryAt, 0u);
}

TEST_F(FrameTick, MonitorEdgesTable) {
  struct Row {
    OutputRect out;
    IntPoint cursor;
    bool keeps;
  };
  const Row rows[] = {
      {{0, 0, 1920, 1080}, {0, 0}, true},
      {{0, 0, 1920, 1080}, {-1, 0}, false},
      {{0, 0, 1920, 1080}, {0, 1080}, false},
      {{-1920, -200, 1920, 1080}, {-1, 879}, true},
      {{-1920, -200, 1920, 1080}, {0, 0}, false},
      {{-1920, -200, 1920, 1080}, {-1920, -201}, false},
      // left + width beyond the 32-bit range must not wrap around
      {{INT32_MAX - 10, 0, 100, 100}, {INT32_MAX, 50}, true},
      {{INT32_MAX - 10, 0, 100, 100}, {INT32_MIN, 50}, false},
  };
  for (const Row& row : rows) {
    resetWorld();
    fake.monitors = {row.out};
    fake.cursor = row.cursor;
    effectState.focusOn = true;
    gpuPipeline.gpuReady = true;
    gpuPipeline.frameReady = true;
    gpuPipeline.outputRect = row.out;
    tickAt(3000);
    EXPECT_EQ(fake.releaseCalls, row.keeps ? 0 : 1) << row.cursor.x << "," << row.cursor.y;
  }
}

TEST_F(FrameTick, NoMonitorTestWhileFocusFadesOut) {
  fake.cursor = IntPoint{100, 100};
  startRunning();
  effectState.focusFade = 1.0f;
  toggleFocus();
  fake.cursor = IntPoint{5000, 100};
  tickAfter(16);
  EXPECT_EQ(fake.releaseCalls, 0);
  EXPECT_EQ(fake.presentCalls, 2);
}

TEST_F(FrameTick, FailedBuildsBackOffAndLogAtOneAndMultiplesOfEight) {
  fake.buildSucceeds = false;
  toggleFocus();
  appShell.overlayVisible = true;
  for (int i = 0; i < 17; ++i) {
    tickAfter(i == 0 ? 0 : 1200);
    EXPECT_EQ(appShell.timerIntervalMs, 180u);
    EXPECT_EQ(gpuPipeline.gpuRetryAt, fake.now + 1200);
  }
  EXPECT_EQ(fake.initCalls, 17);
  EXPECT_EQ(gpuPipeline.gpuFailCount, 17u);
  EXPECT_EQ(fake.hideCalls, 1);  // only while the overlay was shown
  EXPECT_EQ(countLog("GPU unavailable; waiting to retry count=1"), 1);
  EXPECT_EQ(countLog("GPU unavailable; waiting to retry count=8"), 1);
  EXPECT_EQ(countLog("GPU unavailable; waiting to retry count=16"), 1);
  int gpuLines = 0;
  for (const std::string& line : fake.log) gpuLines += line.rfind("GPU unavailable", 0) == 0;
  EXPECT_EQ(gpuLines, 3);
  EXPECT_EQ(fake.presentCalls, 0);

  // Waiting: no build before the retry time, the timer left as it is.
  appShell.overlayVisible = true;
  tickAfter(1199);
  EXPECT_EQ(fake.initCalls, 17);
  EXPECT_EQ(fake.hideCalls, 1);

  // A success clears the schedule and paces at once.
  fake.buildSucceeds = true;
  tickAfter(1);
  EXPECT_EQ(fake.initCalls, 18);
  EXPECT_EQ(gpuPipeline.gpuFailCount, 0u);
  EXPECT_EQ(gpuPipeline.gpuRetryAt, 0u);
  EXPECT_EQ(appShell.timerIntervalMs, 20u);  // the mouse has been still for 20 s
}

TEST_F(FrameTick, AMonitorThatCannotBeBuiltWaitsWithoutSwitchingAgain) {
  // A landscape monitor and, right of it, a portrait one that is turned, so
  // every build there fails.
  const OutputRect landscape{0, 0, 1920, 1080};
  const OutputRect portrait{1920, 0, 1080, 1920};
  fake.monitors = {landscape, portrait};
  fake.unbuildable = {portrait};
  fake.cursor = IntPoint{100, 100};
  startRunning();
  ASSERT_TRUE(appShell.overlayVisible);
  const std::string switchLine = "MONITOR switch: rebuilding compositor on cursor display";

  // To the lower part of the portrait monitor, where the cursor rests.
  fake.cursor = IntPoint{2400, 1500};
  tickAfter(16);
  EXPECT_EQ(countLog(switchLine), 1);
  tickAfter(60);
  EXPECT_EQ(fake.initCalls, 2);
  EXPECT_FALSE(gpuPipeline.gpuReady);
  EXPECT_EQ(fake.hideCalls, 1);
  EXPECT_FALSE(appShell.overlayVisible);
  EXPECT_EQ(appShell.timerIntervalMs, 180u);
  EXPECT_EQ(gpuPipeline.gpuRetryAt, fake.now + 1200);

  // Ten seconds on the waiting timer: a retry on the first tick at or after
  // each retry time (every 7th), and nothing else.
  const size_t timerCalls = fake.setTimerCalls.size();
  for (int i = 0; i < 56; ++i) {
    tickAfter(180);
    EXPECT_FALSE(gpuPipeline.gpuReady);
    EXPECT_EQ(appShell.timerIntervalMs, 180u);
  }
  EXPECT_EQ(fake.initCalls, 2 + 8);
  EXPECT_EQ(gpuPipeline.gpuFailCount, 9u);
  EXPECT_EQ(countLog(switchLine), 1) << "no storm of monitor switches";
  EXPECT_EQ(fake.releaseCalls, 1) << "only the switch released";
  EXPECT_EQ(fake.setTimerCalls.size(), timerCalls) << "the timer stays at the waiting interval";
  EXPECT_EQ(fake.presentCalls, 1);
  EXPECT_EQ(fake.hideCalls, 1);
  EXPECT_EQ(countLog("GPU unavailable; waiting to retry count=1"), 1);
  EXPECT_EQ(countLog("GPU unavailable; waiting to retry count=8"), 1);

  // Back on the landscape monitor: the next retry builds there.
  fake.cursor = IntPoint{100, 100};
  const uint64_t retryAt = gpuPipeline.gpuRetryAt;
  while (!gpuPipeline.gpuReady && fake.now < retryAt) tickAfter(180);
  EXPECT_TRUE(gpuPipeline.gpuReady);
  EXPECT_EQ(gpuPipeline.outputRect.left, 0);
  EXPECT_EQ(gpuPipeline.gpuFailCount, 0u);

  // Back to the turned monitor, which is then turned back to landscape: the
  // next retry builds on it, and the cursor resting there keeps it.
  fake.cursor = IntPoint{2400, 500};
  tickAfter(16);
  tickAfter(60);
  EXPECT_FALSE(gpuPipeline.gpuReady);
  fake.monitors[1] = OutputRect{1920, 0, 1920, 1080};
  fake.unbuildable.clear();
  tickAfter(1200);
  ASSERT_TRUE(gpuPipeline.gpuReady);
  EXPECT_EQ(gpuPipeline.outputRect.left, 1920);
  EXPECT_EQ(gpuPipeline.outputRect.width, 1920);
  for (int i = 0; i < 20; ++i) tickAfter(16);
  EXPECT_TRUE(gpuPipeline.gpuReady);
  EXPECT_EQ(countLog(switchLine), 2);
}

TEST_F(FrameTick, SuccessfulBuildSeedsTheCursorWithoutSmoothing) {
  fake.monitors = {OutputRect{-1920, 0, 1920, 1080}};
  fake.cursor = IntPoint{-100, 300};
  effectState.focusOn = true;
  effectState.cursor.cursorPx = FloatPoint{5000.0f, 5000.0f};
  appShell.timerIntervalMs = 180;
  fake.frameArrives = false;  // the tick stops before drawing
  tickAt(9000);
  EXPECT_EQ(effectState.cursor.trailSamplePos, (IntPoint{-100, 300}));
  EXPECT_FLOAT_EQ(effectState.cursor.cursorPx.x, 1820.0f);
  EXPECT_FLOAT_EQ(effectState.cursor.cursorPx.y, 300.0f);
  EXPECT_EQ(effectState.cursor.lastMotionAt, 9000u);
  EXPECT_EQ(effectState.cursor.lastMotionPos, (IntPoint{-100, 300}));
  EXPECT_EQ(appShell.timerIntervalMs, 7u);  // paced at the build
  EXPECT_EQ(countLog("PACING interval=7 ms"), 1);
  EXPECT_EQ(fake.presentCalls, 0);  // no frame yet: no draw, no second pacing
}

TEST_F(FrameTick, LidEffectIsHeldWhileBuildsFailAndGivenUpAfter8s) {
  fake.buildSucceeds = false;
  fake.now = 40000;
  startLidEffect();
  // Failed builds at 40800, 42000, ... 48000 (exactly 8000 ms after the
  // request), then 49200.
  for (uint64_t at = 40800; at <= 48000; at += 1200) {
    tickAt(at);
    EXPECT_TRUE(effectState.lidActive) << at;
    EXPECT_EQ(effectState.lidStartAt, at);  // held at its beginning
    tickAt(at + 1100);                      // waiting: the fade runs on
    EXPECT_TRUE(effectState.lidActive) << at;
  }
  EXPECT_EQ(countLog("LID effect skipped: capture unavailable >8s"), 0);
  tickAt(49200);
  EXPECT_FALSE(effectState.lidActive);
  EXPECT_EQ(countLog("LID effect skipped: capture unavailable >8s"), 1);
  EXPECT_EQ(fake.initCalls, 8);
}

TEST_F(FrameTick, LidWithoutRequestTimeIsNeverGivenUp) {
  fake.buildSucceeds = false;
  effectState.lidActive = true;
  effectState.lidStartAt = 99900;
  effectState.lidRequestedAt = 0;
  tickAt(100000);
  EXPECT_TRUE(effectState.lidActive);
  EXPECT_EQ(effectState.lidStartAt, 100000u);
  EXPECT_EQ(countLog("LID effect skipped: capture unavailable >8s"), 0);
}

TEST_F(FrameTick, CaptureFailureReleasesAndRetriesAfter550) {
  startRunning();
  const uint32_t interval = appShell.timerIntervalMs;
  appShell.timerIntervalMs = 33;
  fake.acquireSucceeds = false;
  tickAfter(16);
  EXPECT_EQ(countLog("Capture failed; rebuilding GPU pipeline"), 1);
  EXPECT_EQ(fake.releaseCalls, 1);
  EXPECT_EQ(gpuPipeline.gpuRetryAt, fake.now + 550);
  EXPECT_EQ(fake.presentCalls, 1);
  EXPECT_EQ(appShell.timerIntervalMs, 33u);  // no pacing on this path
  (void)interval;

  fake.acquireSucceeds = true;
  tickAfter(549);
  EXPECT_EQ(fake.initCalls, 1);
  tickAfter(1);
  EXPECT_EQ(fake.initCalls, 2);
}

TEST_F(FrameTick, AcquisitionBeforeTheFirstFrameEndsTheTick) {
  fake.frameArrives = false;
  toggleFocus();
  tickAfter(0);
  appShell.timerIntervalMs = 33;
  tickAfter(16);
  EXPECT_EQ(fake.acquireCalls, 2);
  EXPECT_EQ(fake.presentCalls, 0);
  EXPECT_EQ(appShell.timerIntervalMs, 33u);
}

TEST_F(FrameTick, TwoFailedPresentsInARowRebuildAfter700AndStillPace) {
  startRunning();
  fake.presentSucceeds = false;
  tickAfter(16);
  fake.presentSucceeds = true;
  tickAfter(16);  // one failure, then a success: nothing happens
  EXPECT_EQ(fake.releaseCalls, 0);

  fake.presentSucceeds = false;
  tickAfter(16);
  EXPECT_EQ(fake.releaseCalls, 0);
  appShell.timerIntervalMs = 33;
  appShell.pacingClass = 2;
  tickAfter(16);
  EXPECT_EQ(countLog("Repeated present failure; rebuilding GPU pipeline"), 1);
  EXPECT_EQ(fake.releaseCalls, 1);
  EXPECT_EQ(gpuPipeline.gpuRetryAt, fake.now + 700);
  EXPECT_EQ(appShell.timerIntervalMs, 7u);  // pacing ran after the release
  EXPECT_EQ(countLog("PACING interval=7 ms"), 2);

  fake.presentSucceeds = true;
  tickAfter(699);
  EXPECT_EQ(fake.initCalls, 1);
  tickAfter(1);
  EXPECT_EQ(fake.initCalls, 2);
}

TEST_F(FrameTick, MotionNeedsMoreThan3Px) {
  fake.cursor = IntPoint{500, 500};
  startRunning();
  const uint64_t start = effectState.cursor.lastMotionAt;
  struct Step {
    IntPoint cursor;
    bool motion;
  };
  // Each row is one tick; motion is measured from the last motion's point.
  const Step steps[] = {
      {{502, 500}, false},  // 4
      {{504, 500}, true},   // 16
      {{506, 502}, false},  // 4 + 4 = 8
      {{507, 502}, true},   // 9 + 4 = 13
      {{510, 502}, false},  // 9: not more than 9
      {{507, 505}, false},  // 0 + 9
      {{509, 504}, false},  // 4 + 4
      {{510, 504}, true},   // 9 + 4
  };
  uint64_t lastMotion = start;
  IntPoint lastPos{500, 500};
  for (const Step& s : steps) {
    fake.cursor = s.cursor;
    tickAfter(16);
    if (s.motion) {
      lastMotion = fake.now;
      lastPos = s.cursor;
    }
    EXPECT_EQ(effectState.cursor.lastMotionAt, lastMotion) << s.cursor.x << "," << s.cursor.y;
    EXPECT_EQ(effectState.cursor.lastMotionPos, lastPos) << s.cursor.x << "," << s.cursor.y;
  }
}

TEST_F(FrameTick, HugeCursorJumpsCountAsMotionWithoutOverflow) {
  struct Row {
    IntPoint from;
    IntPoint to;
  };
  const Row rows[] = {
      {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}},
      {{INT32_MAX, 0}, {INT32_MIN, 0}},
      {{0, INT32_MIN}, {0, INT32_MAX}},
      {{-70000, 0}, {70000, 0}},  // 140000^2 overflows 32 bits
  };
  for (const Row& row : rows) {
    resetWorld();
    // A fade-out in progress: the cursor is sampled, with no monitor test.
    effectState.focusFade = 1.0f;
    gpuPipeline.gpuReady = true;
    gpuPipeline.frameReady = true;
    effectState.cursor.lastMotionAt = 1;
    effectState.cursor.lastMotionPos = row.from;
    fake.cursor = row.to;
    tickAt(7000);
    EXPECT_EQ(effectState.cursor.lastMotionAt, 7000u) << row.to.x << "," << row.to.y;
    EXPECT_EQ(effectState.cursor.lastMotionPos, row.to);
  }
}

TEST_F(FrameTick, CursorSmoothingIsFrameRateIndependent) {
  struct Row {
    uint64_t dtMs;
    float fraction;  // of the way to the cursor
  };
  const Row rows[] = {
      {0, 0.66f},  // k is at least 1
      {8, 0.66f},
      {16, 0.66f},
      {32, 1.0f - 0.34f * 0.34f},
      {100, 1.0f - std::pow(0.34f, 6.25f)},
  };
  for (const Row& row : rows) {
    resetWorld();
    effectState.focusOn = true;
    gpuPipeline.gpuReady = true;
    gpuPipeline.frameReady = true;
    gpuPipeline.outputRect = OutputRect{100, 0, 1920, 1080};
    effectState.cursor.lastMotionAt = 1;
    effectState.lastTickAt = 10000;
    effectState.cursor.cursorPx = FloatPoint{0.0f, 50.0f};
    fake.cursor = IntPoint{200, 150};  // monitor (100, 150)
    tickAt(10000 + row.dtMs);
    EXPECT_NEAR(effectState.cursor.cursorPx.x, 100.0f * row.fraction, 1e-3f) << row.dtMs;
    EXPECT_NEAR(effectState.cursor.cursorPx.y, 50.0f + 100.0f * row.fraction, 1e-3f) << row.dtMs;
  }
}

TEST_F(FrameTick, TrailSamplePositionFollowsOnlyWithFocusOn) {
  fake.cursor = IntPoint{10, 10};
  startRunning();
  fake.cursor = IntPoint{11, 10};
  tickAfter(16);
  EXPECT_EQ(effectState.cursor.trailSamplePos, (IntPoint{11, 10}));

  effectState.focusFade = 1.0f;
  toggleFocus();
  fake.cursor = IntPoint{40, 10};
  tickAfter(16);
  EXPECT_EQ(effectState.cursor.trailSamplePos, (IntPoint{11, 10}));
  EXPECT_EQ(effectState.cursor.lastMotionPos, (IntPoint{40, 10}));  // sampling still runs
}

TEST_F(FrameTick, ScreenshotModeSkipsEffectStepsButPresentsAndPaces) {
  fake.cursor = IntPoint{300, 300};
  startRunning();
  const CursorState before = effectState.cursor;
  const int reads = fake.cursorReads;
  appShell.screenshotMode = true;
  appShell.screenshotDeadline = fake.now + 1400;
  effectState.lidActive = true;  // screenshot pacing wins even over the lid
  effectState.lidStartAt = fake.now;
  fake.cursor = IntPoint{900, 900};
  tickAfter(16);
  tickAfter(16);
  EXPECT_EQ(fake.cursorReads, reads + 2);  // the monitor test only
  EXPECT_EQ(effectState.cursor.lastMotionAt, before.lastMotionAt);
  EXPECT_EQ(effectState.cursor.lastMotionPos, before.lastMotionPos);
  EXPECT_EQ(effectState.cursor.trailSamplePos, before.trailSamplePos);
  EXPECT_EQ(effectState.cursor.cursorPx.x, before.cursorPx.x);
  EXPECT_EQ(fake.presentCalls, 3);
  EXPECT_EQ(fake.acquireCalls, 3);
  EXPECT_EQ(appShell.timerIntervalMs, 14u);
  EXPECT_EQ(fake.endScreenshotCalls, 0);
}

TEST_F(FrameTick, ExpiredScreenshotModeEndsAtTheStartOfTheTick) {
  fake.cursor = IntPoint{300, 300};
  startRunning();
  appShell.screenshotMode = true;
  appShell.screenshotDeadline = fake.now + 100;
  tickAfter(99);
  EXPECT_EQ(fake.endScreenshotCalls, 0);
  fake.cursor = IntPoint{320, 300};
  tickAfter(1);
  EXPECT_EQ(fake.endScreenshotCalls, 1);
  EXPECT_EQ(effectState.cursor.lastMotionPos, (IntPoint{320, 300}));  // live again in this tick

  // A deadline of 0 never ends it.
  appShell.screenshotMode = true;
  appShell.screenshotDeadline = 0;
  tickAfter(100000);
  EXPECT_EQ(fake.endScreenshotCalls, 1);
}

}  // namespace
