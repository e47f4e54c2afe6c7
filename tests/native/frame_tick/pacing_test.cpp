// The frame timer, the timer resolution and the pacing table.
#include <gtest/gtest.h>

#include "app/frame_timer.h"
#include "app/pacing.h"
#include "fake_platform.h"

namespace {

class Pacing : public ::testing::Test {
 protected:
  void SetUp() override { resetWorld(); }
};

TEST_F(Pacing, TableRowsAndBoundaries) {
  // Each row has a label printed on failure, a lambda that changes the default shell and state,
  // the tick time and the interval expected from choosePacingInterval.
  struct Row {
    const char* what;
    void (*arrange)(AppShell&, EffectState&);
    uint64_t now;
    uint32_t interval;
  };
  // Focus on, cursor last moved at 10000, unless a row says otherwise.
  const Row rows[] = {
      {"still 219 ms", [](AppShell&, EffectState&) {}, 10219, 7},
      {"still 220 ms", [](AppShell&, EffectState&) {}, 10220, 14},
      {"still 1199 ms", [](AppShell&, EffectState&) {}, 11199, 14},
      {"still 1200 ms", [](AppShell&, EffectState&) {}, 11200, 20},
      {"no motion yet", [](AppShell&, EffectState& e) { e.cursor.lastMotionAt = 0; }, 99999, 7},
      {"focus off", [](AppShell&, EffectState& e) { e.focusOn = false; }, 10000, 250},
      {"fade 0.999 is not a fade", [](AppShell&, EffectState& e) { e.focusFade = 0.999f; }, 20000, 20},
      {"fade 0.001 is not a fade", [](AppShell&, EffectState& e) { e.focusFade = 0.001f; }, 20000, 20},
      {"fade 0.998", [](AppShell&, EffectState& e) { e.focusFade = 0.998f; }, 20000, 7},
      {"fade 0.002 focus off", [](AppShell&, EffectState& e) { e.focusFade = 0.002f; e.focusOn = false; }, 20000, 7},
      {"lid", [](AppShell&, EffectState& e) { e.lidActive = true; e.focusOn = false; }, 20000, 7},
      {"screenshot beats lid and fade",
       [](AppShell& s, EffectState& e) { s.screenshotMode = true; e.lidActive = true; e.focusFade = 0.5f; }, 10000, 14},
      {"wake energy 0.08", [](AppShell&, EffectState& e) { e.sleep.dispersing = true; e.sleep.wakeEnergy = 0.08f; }, 20000, 16},
      {"wake energy 0.081", [](AppShell&, EffectState& e) { e.sleep.dispersing = true; e.sleep.wakeEnergy = 0.081f; }, 20000, 7},
      {"wake beats sleep",
       [](AppShell&, EffectState& e) { e.sleep.dispersing = true; e.sleep.sleeping = true; e.sleep.deepBlend = 1.0f; }, 20000, 16},
      {"sleeping", [](AppShell&, EffectState& e) { e.sleep.sleeping = true; }, 10000, 33},
      {"sleep blend 0.01", [](AppShell&, EffectState& e) { e.sleep.sleepBlend = 0.01f; }, 20000, 20},
      {"sleep blend 0.011", [](AppShell&, EffectState& e) { e.sleep.sleepBlend = 0.011f; }, 20000, 33},
      {"deep blend 0.94", [](AppShell&, EffectState& e) { e.sleep.deepBlend = 0.94f; }, 20000, 33},
      {"deep blend 0.941", [](AppShell&, EffectState& e) { e.sleep.deepBlend = 0.941f; }, 20000, 66},
      {"sleep with focus off", [](AppShell&, EffectState& e) { e.sleep.sleeping = true; e.focusOn = false; }, 20000, 33},
  };
  // A fresh AppShell and EffectState per row, so one row's arrange cannot leak into the next.
  for (const Row& row : rows) {
    AppShell shell;
    EffectState state;
    state.focusOn = true;
    state.focusFade = 1.0f;
    state.cursor.lastMotionAt = 10000;
    row.arrange(shell, state);
    EXPECT_EQ(choosePacingInterval(shell, state, row.now), row.interval) << row.what;
  }
}

// The rows pin both ends of each class: 7 is class 0, 8 to 16 class 1, 17 to 33 class 2, 34 to 66
// class 3, and 67 and 250 class 4.
TEST_F(Pacing, ClassesOfTheIntervals) {
  const std::pair<uint32_t, int32_t> rows[] = {{7, 0},  {8, 1},  {14, 1},  {16, 1},  {17, 2},
                                               {20, 2}, {33, 2}, {34, 3}, {66, 3}, {67, 4}, {250, 4}};
  for (const auto& [interval, cls] : rows) EXPECT_EQ(pacingClassOf(interval), cls) << interval;
}

// updateFramePacing sets the timer on every call here (seven calls, seven timer sets) but logs
// only when the class moves. Both 14 to 16 (class 1) and 33 to 20 (class 2) are set without a log
// line.
TEST_F(Pacing, LogsOnlyWhenTheClassChanges) {
  effectState.focusOn = true;
  effectState.focusFade = 1.0f;
  effectState.cursor.lastMotionAt = 10000;
  updateFramePacing(10100);  // first call always logs
  updateFramePacing(10300);  // 7 -> 14
  // Dispersing with the default wake energy, which the table maps to 16.
  effectState.sleep.dispersing = true;
  updateFramePacing(10400);  // 14 -> 16, same class
  effectState.sleep.dispersing = false;
  effectState.sleep.sleeping = true;
  updateFramePacing(10500);  // 33
  effectState.sleep.sleeping = false;
  // At 20000 the cursor has rested 10000 ms, which gives 20.
  updateFramePacing(20000);  // 20, same class as 33
  effectState.focusOn = false;
  updateFramePacing(20000);  // 250
  effectState.lidActive = true;
  updateFramePacing(20000);  // 250 -> 7
  const std::vector<std::string> expected = {"PACING interval=7 ms", "PACING interval=14 ms", "PACING interval=33 ms",
                                             "PACING interval=250 ms", "PACING interval=7 ms"};
  EXPECT_EQ(fake.log, expected);
  // The timer is set on every call because each interval differs from the one before it.
  EXPECT_EQ(fake.setTimerCalls, (std::vector<uint32_t>{7, 14, 16, 33, 20, 250, 7}));
  EXPECT_EQ(appShell.pacingClass, 0);
}

// A direct setFrameTimer changes the timer but not appShell.pacingClass. The next pacing update
// still finds class 0, so nothing is logged.
TEST_F(Pacing, OtherCallersDoNotMoveTheClass) {
  effectState.focusOn = true;
  effectState.cursor.lastMotionAt = 10000;
  updateFramePacing(10000);
  setFrameTimer(180);  // a failed build in between
  updateFramePacing(10010);
  EXPECT_EQ(fake.log, (std::vector<std::string>{"PACING interval=7 ms"}));
  // The pacing update still puts the timer back from 180 to 7, although it wrote no log line.
  EXPECT_EQ(appShell.timerIntervalMs, 7u);
}

// setFrameTimer clamps to the range 7 to 1000 ms and calls the platform once per change of
// interval.
TEST_F(Pacing, FrameTimerClampsAndSkipsUnchangedIntervals) {
  struct Row {
    uint32_t ms;
    uint32_t set;
  };
  // 0 and 3 are raised to 7, while 1001, 5000 and UINT32_MAX are lowered to 1000.
  const Row rows[] = {{0, 7}, {3, 7}, {7, 7}, {1000, 1000}, {1001, 1000}, {5000, 1000}, {UINT32_MAX, 1000}, {250, 250}};
  for (const Row& row : rows) {
    resetWorld();
    setFrameTimer(row.ms);
    EXPECT_EQ(fake.setTimerCalls, (std::vector<uint32_t>{row.set})) << row.ms;
    EXPECT_EQ(appShell.timerIntervalMs, row.set);
  }
  resetWorld();
  setFrameTimer(7);
  setFrameTimer(7);
  setFrameTimer(3);
  // The second 7 and the 3, which clamps to 7, equal the current interval and are skipped.
  EXPECT_EQ(fake.setTimerCalls.size(), 1u);

  resetWorld();
  // Without an overlay window, no timer is set and the stored interval stays as it was.
  appShell.overlayWindow = nullptr;
  appShell.timerIntervalMs = 250;
  setFrameTimer(7);
  EXPECT_TRUE(fake.setTimerCalls.empty());
  EXPECT_EQ(appShell.timerIntervalMs, 250u);
}

// The on/off state lives in appShell.highResTimerOn. A call that asks for the state already held
// does nothing, and winmm stays loaded from the first switch-on to later ones.
TEST_F(Pacing, TimerResolutionLoadsWinmmOnceAndPairsItsCalls) {
  setHighTimerResolution(false);  // already off: winmm not even loaded
  EXPECT_EQ(fake.winmmLoads, 0);
  setHighTimerResolution(true);
  setHighTimerResolution(true);
  EXPECT_TRUE(appShell.highResTimerOn);
  EXPECT_EQ(fake.beginCalls, 1);
  setHighTimerResolution(false);
  setHighTimerResolution(false);
  EXPECT_FALSE(appShell.highResTimerOn);
  EXPECT_EQ(fake.endCalls, 1);
  setHighTimerResolution(true);
  // Still one load: the module kept from the first switch-on is reused.
  EXPECT_EQ(fake.winmmLoads, 1);
  EXPECT_EQ(fake.beginCalls, 2);
}

// A nonzero begin result leaves the flag off, so switching off has nothing to end, and the next
// switch-on calls begin again.
TEST_F(Pacing, RefusedResolutionStaysOffAndIsNeverEnded) {
  fake.beginResult = 97;  // TIMERR_NOCANDO
  setHighTimerResolution(true);
  EXPECT_FALSE(appShell.highResTimerOn);
  setHighTimerResolution(false);
  EXPECT_EQ(fake.endCalls, 0);
  setHighTimerResolution(true);  // the next switch-on tries again
  EXPECT_EQ(fake.beginCalls, 2);
  fake.beginResult = 0;
  setHighTimerResolution(true);
  EXPECT_TRUE(appShell.highResTimerOn);
  // A refused begin writes no log line.
  EXPECT_TRUE(fake.log.empty());
}

// When winmm cannot be loaded the module stays null, so the next switch-on loads it again; hence
// two loads.
TEST_F(Pacing, MissingWinmmIsRetriedOnTheNextCall) {
  fake.winmmPresent = false;
  setHighTimerResolution(true);
  EXPECT_FALSE(appShell.highResTimerOn);
  EXPECT_EQ(appShell.winmmModule, nullptr);
  fake.winmmPresent = true;
  setHighTimerResolution(true);
  EXPECT_EQ(fake.winmmLoads, 2);
  EXPECT_TRUE(appShell.highResTimerOn);
}

}  // namespace
