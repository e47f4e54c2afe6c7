// Screenshot mode's rules: which keys trigger it and how its deadline moves.
#include <gtest/gtest.h>

#include "app/app_shell.h"
#include "app/screenshot.h"
#include "gpu/compositor.h"

// PrintScreen triggers the short mode whatever the modifiers. S triggers the long mode only with
// both Win and Shift, in or out of the mode. Esc asks for an end only inside the mode. 0x153 has S
// in its low byte and still gives None, so the whole code is compared.
TEST(ScreenshotKeys, ClassifiesKeyDownsByKeyWinShiftAndMode) {
  constexpr uint32_t Snapshot = 0x2C, S = 0x53, Esc = 0x1B;
  struct Case {
    const char* what;
    uint32_t vk;
    bool win, shift, mode;
    ScreenshotKey expected;
  } cases[] = {
      {"PrintScreen", Snapshot, false, false, false, ScreenshotKey::TriggerShort},
      {"PrintScreen with modifiers, in the mode", Snapshot, true, true, true, ScreenshotKey::TriggerShort},
      {"Win+Shift+S", S, true, true, false, ScreenshotKey::TriggerLong},
      {"Win+Shift+S in the mode", S, true, true, true, ScreenshotKey::TriggerLong},
      {"Shift+S without Win", S, false, true, false, ScreenshotKey::None},
      {"Win+S without Shift", S, true, false, false, ScreenshotKey::None},
      {"plain S", S, false, false, true, ScreenshotKey::None},
      {"Esc in the mode", Esc, false, false, true, ScreenshotKey::RequestEnd},
      {"Esc with modifiers in the mode", Esc, true, true, true, ScreenshotKey::RequestEnd},
      {"Esc outside the mode", Esc, false, false, false, ScreenshotKey::None},
      {"another key with Win+Shift", 0x54, true, true, true, ScreenshotKey::None},
      {"a code beyond a byte", 0x100 + S, true, true, false, ScreenshotKey::None},
  };
  for (const Case& c : cases) EXPECT_EQ(classifyScreenshotKey(c.vk, c.win, c.shift, c.mode), c.expected) << c.what;
}

// Control and Alt are not looked at: the classifier has no input for them,
// so Win+Shift+S held with either (or both) still triggers. The glue reads
// only the Win and Shift keys; the Wine test sends Ctrl+Win+Shift+S.

TEST(ScreenshotFreeze, NeedsAWindowAVisibleOverlayAPipelineAndAFrame) {
  int window = 0;
  // The four bits of mask go through all 16 combinations of window, visibility, pipeline ready and
  // frame ready. Only 15, with all four set, may freeze.
  for (int mask = 0; mask < 16; ++mask) {
    AppShell shell;
    GpuPipeline gpu;
    shell.overlayWindow = (mask & 1) ? &window : nullptr;
    shell.overlayVisible = (mask & 2) != 0;
    gpu.gpuReady = (mask & 4) != 0;
    gpu.frameReady = (mask & 8) != 0;
    EXPECT_EQ(canFreezeFrame(shell, gpu), mask == 15) << mask;
  }
}

// A short trigger sets the deadline 1400 ms from now. A long one sets it 30000 ms from now and
// turns the long flag on, and later triggers keep that flag (20000 + 30000 = 50000). An end
// request sets now + 850 and keeps the flag, so the trigger at 21600 renews to 51600.
TEST(ScreenshotDeadline, RenewalsAndEndRequestsFollowTheModeRules) {
  // One sequence: each step acts at its time and leaves a deadline.
  enum Act { Short, Long, End };
  struct Step {
    const char* what;
    Act act;
    uint64_t at;
    uint64_t deadline;
    bool longMode;
  } steps[] = {
      {"PrintScreen: 1400 ms", Short, 10000, 11400, false},
      {"a second PrintScreen renews from now", Short, 11000, 12400, false},
      {"Win+Shift+S makes it long from now", Long, 11500, 41500, true},
      {"PrintScreen in the long mode renews 30000, not 1400", Short, 20000, 50000, true},
      {"Esc shortens a long deadline to 850 ms", End, 21000, 21850, true},
      {"a later end request moves it again", End, 21500, 22350, true},
      {"a trigger after the end request renews the long mode", Short, 21600, 51600, true},
  };
  AppShell shell;
  // requestScreenshotEnd changes nothing outside the mode, as the test below shows, so the mode is
  // set before the first step.
  shell.screenshotMode = true;
  for (const Step& s : steps) {
    if (s.act == End) {
      requestScreenshotEnd(shell, s.at);
    } else {
      renewScreenshotDeadline(shell, s.act == Long, s.at);
    }
    EXPECT_EQ(shell.screenshotDeadline, s.deadline) << s.what;
    EXPECT_EQ(shell.screenshotLong, s.longMode) << s.what;
  }
}

// An end request sets now + 850 even when that is later than the old deadline: 6000 + 850 = 6850
// is past 6400.
TEST(ScreenshotDeadline, EscWithLessThan850LeftLengthensTheMode) {
  AppShell shell;
  shell.screenshotMode = true;
  renewScreenshotDeadline(shell, false, 5000);  // ends at 6400
  requestScreenshotEnd(shell, 6000);            // 400 ms were left
  EXPECT_EQ(shell.screenshotDeadline, 6850u);
  EXPECT_FALSE(shell.screenshotLong);
}

// Only the deadline is set. The mode is off on this AppShell, and the request must not turn it on.
TEST(ScreenshotDeadline, EndRequestOutsideTheModeChangesNothing) {
  AppShell shell;
  shell.screenshotDeadline = 0;
  requestScreenshotEnd(shell, 7000);
  EXPECT_EQ(shell.screenshotDeadline, 0u);
  EXPECT_FALSE(shell.screenshotMode);
}

// Runs once with the exclusion restored and once without. excludedFromCapture follows the flag,
// the z-order guard time is reset to 0, and the pipeline's ready flags are left set.
TEST(ScreenshotEnd, ClearsTheModeAndRecordsWhetherTheExclusionCameBack) {
  for (bool restored : {true, false}) {
    AppShell shell;
    GpuPipeline gpu;
    shell.screenshotMode = true;
    shell.screenshotLong = true;
    shell.screenshotDeadline = 40000;
    gpu.lastZOrderGuardAt = 39000;
    gpu.gpuReady = true;
    gpu.frameReady = true;
    clearScreenshotMode(shell, gpu, restored);
    EXPECT_FALSE(shell.screenshotMode);
    EXPECT_FALSE(shell.screenshotLong);
    EXPECT_EQ(shell.screenshotDeadline, 0u);
    EXPECT_EQ(shell.excludedFromCapture, restored);
    EXPECT_EQ(gpu.lastZOrderGuardAt, 0u);  // the guard runs on the next present
    EXPECT_TRUE(gpu.gpuReady && gpu.frameReady);  // the running pipeline goes on
  }
}
