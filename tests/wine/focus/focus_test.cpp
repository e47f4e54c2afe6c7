// The focus toggle and the frame tick in the real Halcyra.exe under Wine,
// where capture exclusion fails and no GPU pipeline can be built: the tick
// must back off, log its retries sparsely and fall back to the idle timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_shell.h"
#include "halcyra_run.h"
#include "timer_probe_reader.h"

namespace {

const char* kRefused = "GPU init refused: WDA_EXCLUDEFROMCAPTURE not active";
const char* kWaitingFirst = "GPU unavailable; waiting to retry count=1";

size_t indexOf(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<size_t>(std::find(texts.begin(), texts.end(), text) - texts.begin());
}

void postHotkey(HWND overlay, WPARAM id) { PostMessageW(overlay, WM_HOTKEY, id, 0); }

}  // namespace

TEST(FocusUnderWine, HotkeyTogglesFocusAndTheFailedBuildBacksOffThenIdles) {
  HalcyraRun run;
  run.skipFirstRunNotice();
  auto [p, overlay] = run.startReady("LID notification");
  ASSERT_TRUE(overlay);
  ASSERT_TRUE(harness::logContains(run.logPath(), "WDA_EXCLUDEFROMCAPTURE failed err=") ||
              !harness::logContains(run.logPath(), "WDA_EXCLUDEFROMCAPTURE active"))
      << "this test expects capture exclusion to fail, as it does under Wine";

  TimerProbe probe;
  ASSERT_TRUE(probe.attach(overlay)) << "timer probe hook not installed";
  EXPECT_NEAR(static_cast<double>(probe.medianIntervalOver(1500)), 250.0, 40.0) << "idle interval";
  ASSERT_GT(probe.count(), 2) << "the hook saw no frame timer";

  postHotkey(overlay, HotkeyToggleFocus);
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "FOCUS on", 5000));
  ASSERT_TRUE(harness::waitForLog(run.logPath(), kWaitingFirst, 5000));
  auto texts = harness::logTexts(run.logPath());
  const size_t focusAt = indexOf(texts, "FOCUS on");
  const size_t refusedAt = indexOf(texts, kRefused);
  const size_t waitingAt = indexOf(texts, kWaitingFirst);
  EXPECT_LT(focusAt, refusedAt);
  EXPECT_LT(refusedAt, waitingAt);

  // Waiting: a 180 ms timer, and a build only every 1200 ms.
  const int refusedBefore = harness::countLog(run.logPath(), kRefused);
  EXPECT_NEAR(static_cast<double>(probe.medianIntervalOver(3000)), 180.0, 40.0) << "waiting interval";
  const int refusedDuring = harness::countLog(run.logPath(), kRefused) - refusedBefore;
  // Retries fall due every 1200 ms and run on the next 180 ms tick.
  EXPECT_GE(refusedDuring, 1);
  EXPECT_LE(refusedDuring, 3) << "the build is retried too often";
  EXPECT_EQ(harness::countLog(run.logPath(), kWaitingFirst), 1);
  EXPECT_EQ(harness::countLog(run.logPath(), "GPU unavailable; waiting to retry count=2"), 0);

  // Focus off: the fade-out ends within 560 ms and the tick idles at 250 ms
  // without trying to build any more.
  postHotkey(overlay, HotkeyToggleFocus);
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "FOCUS off", 5000));
  Sleep(1000);
  const int refusedAfterOff = harness::countLog(run.logPath(), kRefused);
  EXPECT_NEAR(static_cast<double>(probe.medianIntervalOver(2000)), 250.0, 40.0) << "idle interval after focus off";
  EXPECT_EQ(harness::countLog(run.logPath(), kRefused), refusedAfterOff);

  EXPECT_EQ(run.closeAndWait(p), 0);
  EXPECT_EQ(harness::countLog(run.logPath(), "FOCUS on"), 1);
  EXPECT_EQ(harness::countLog(run.logPath(), "FOCUS off"), 1);
}

TEST(FocusUnderWine, SafeModeBlocksTheToggleAndIdlesAt250) {
  HalcyraRun run;
  run.skipFirstRunNotice();
  auto p = run.start(L"/safe");
  HWND overlay = run.waitForOverlay(p);
  ASSERT_TRUE(overlay);
  TimerProbe probe;
  ASSERT_TRUE(probe.attach(overlay));
  postHotkey(overlay, HotkeyToggleFocus);
  postHotkey(overlay, HotkeyToggleFocus);
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "SAFE MODE: Focus toggle blocked", 5000));
  // The first tick replaces the 1000 ms start interval with the idle 250 ms.
  EXPECT_NEAR(static_cast<double>(probe.medianIntervalOver(2000)), 250.0, 40.0);
  EXPECT_EQ(run.closeAndWait(p), 0);
  EXPECT_EQ(harness::countLog(run.logPath(), "SAFE MODE: Focus toggle blocked"), 2);
  EXPECT_FALSE(harness::logContains(run.logPath(), "FOCUS on"));
  EXPECT_FALSE(harness::logContains(run.logPath(), kRefused));
}
