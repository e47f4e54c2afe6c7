// Sleep, deep sleep and wake as timelines of ticks, the dispersion's length
// and knee, and the wake energy from fast, reversing mouse motion.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "effects/sleep.h"
#include "fake_platform.h"

namespace {

// A blend value the rows use to mean not checked; it is compared with != exactly, so it must be
// written as this constant.
constexpr float Skip = -1.0f;

// One row of a timeline: ticks run every 100 ms up to `at`; `event` happens
// just before the tick at `at`; the row checks the state after that tick
// and the log lines written since the previous row.
struct Row {
  uint64_t at;
  const char* why;
  std::function<void()> event;
  bool sleeping;
  bool dispersing;
  float sleepBlend;  // Skip: not checked
  float deepBlend;
  // The exact log lines, in order, written since the previous row was checked; an empty list means
  // the row expects no logging at all.
  std::vector<std::string> lines;
};

class SleepWake : public ::testing::Test {
 protected:
  // Mouse motion at 1000 and a content change at 2000 make the first sleep entry at 9000 log
  // idle=8000 ms and static=7000 ms.
  void SetUp() override {
    resetWorld();
    effectState.focusOn = true;
    effectState.cursor.lastMotionAt = 1000;
    effectState.motion.baselineValid = true;
    effectState.motion.contentChangedAt = 2000;
    settings.preset = 2;
  }

  // The fake cursor is the position handed to the update, which a dispersion then starts its
  // energy sampling from.
  void tick(uint64_t t, float dt) { updateSleepState(effectState, settings, t, dt, fake.cursor); }

  void runTimeline(const std::vector<Row>& rows, uint64_t start) {
    uint64_t t = start;
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string("at ") + std::to_string(r.at) + ": " + r.why);
      const size_t logged = fake.log.size();
      while (t + 100 < r.at) tick(t += 100, 100.0f);
      if (r.event) r.event();
      // The checked tick's dt is the real gap since the last tick, so a row off the 100 ms grid
      // gets a shorter step.
      tick(r.at, static_cast<float>(r.at - t));
      t = r.at;
      const SleepState& s = effectState.sleep;
      EXPECT_EQ(s.sleeping, r.sleeping);
      EXPECT_EQ(s.dispersing, r.dispersing);
      if (r.sleepBlend != Skip) {
        EXPECT_NEAR(s.sleepBlend, r.sleepBlend, 0.005f);
      }
      if (r.deepBlend != Skip) {
        EXPECT_NEAR(s.deepBlend, r.deepBlend, 0.005f);
      }
      // Only lines logged since this row began are compared, so each row owns its own output.
      EXPECT_EQ(std::vector<std::string>(fake.log.begin() + logged, fake.log.end()), r.lines);
    }
  }
};

// The deep fade is expected to follow this curve over its 25 s; at 3/25 it gives about 0.040.
float smoothstepOf(float t) { return t * t * (3.0f - 2.0f * t); }

TEST_F(SleepWake, FallsAsleepThenIntoDeepSleepAndAWakeDuringDeepSleepDisperses) {
  // Returns an event that records mouse motion at the row's time, which the next tick sees as the
  // user coming back.
  auto mouseMoves = [](uint64_t t) { return [t] { effectState.cursor.lastMotionAt = t; }; };
  // Sleep enters at 9000; the atmosphere starts at 9000 + 18000 + 15000.
  const std::vector<Row> rows = {
      {8900, "rested 7900 ms", nullptr, false, false, 0.0f, 0.0f, {}},
      {9000, "rested exactly 8000 ms over static content", nullptr, true, false, 0.0f, 0.0f,
       {"SLEEP enter idle=8000 ms static=7000 ms preset=2"}},
      {18000, "half way into the sleep view", nullptr, true, false, 0.5f, 0.0f, {}},
      {27000, "the sleep view is full", nullptr, true, false, 1.0f, 0.0f, {}},
      {42000, "the atmosphere's start", nullptr, true, false, 1.0f, 0.0f, {}},
      {45000, "3 s into its 25 s fade", nullptr, true, false, 1.0f, smoothstepOf(3.0f / 25.0f),
       {"DEEP SLEEP atmosphere fade started"}},
      {64000, "22 s into it", nullptr, true, false, 1.0f, smoothstepOf(22.0f / 25.0f),
       {"DEEP SLEEP atmosphere near full"}},
      {67000, "full", nullptr, true, false, 1.0f, 1.0f, {}},
      {70000, "the mouse moves", mouseMoves(70000), false, true, 1.0f, 1.0f,
       {"WAKE dispersion start reason=mouse motion fromSleep=1.00 fromDeep=1.00 natural=18000 ms"}},
      {72000, "a second trigger changes nothing; the clouds hold for 18 % of the way",
       [] { startWakeDispersion(effectState, settings, 72000, fake.cursor, "window context"); }, false, true, 1.0f, 0.9868f, {}},
      {79000, "half way", nullptr, false, true, 0.6877f, 0.4896f, {}},
      // The tick that starts a dispersion advances it too, so 18000 ms of
      // progress end 17900 ms after the start.
      {87900, "natural length reached", nullptr, false, false, 0.0f, 0.0f,
       {"WAKE dispersion complete elapsed=17900 ms finalEnergy=0.00"}},
      {88000, "still idle over static content: asleep again on the next tick", nullptr, true, false, 0.0f, 0.0f,
       {"SLEEP enter idle=18000 ms static=86000 ms preset=2"}},
  };
  runTimeline(rows, 8800);
  // The second trigger at 72000 left the start time at 70000, so the dispersion was not restarted.
  EXPECT_EQ(effectState.sleep.wakeStartAt, 70000u) << "the running dispersion was not restarted";
}

TEST_F(SleepWake, ContentMotionWakesAndAJustEnteredSleepEndsSilently) {
  settings.deepEnabled = false;
  // Returns an event that marks the content as moving and changed at the row's time, with the
  // mouse still idle.
  auto contentMoves = [](uint64_t t) {
    return [t] {
      effectState.motion.contentMoving = true;
      effectState.motion.contentChangedAt = t;
    };
  };
  const std::vector<Row> rows = {
      {9000, "asleep", nullptr, true, false, 0.0f, 0.0f, {"SLEEP enter idle=8000 ms static=7000 ms preset=2"}},
      {12000, "content moves under an idle mouse", contentMoves(12000), false, true, 0.031f, 0.0f,
       {"WAKE dispersion start reason=content motion fromSleep=0.03 fromDeep=0.00 natural=2800 ms"}},
      {14600, "still dispersing", nullptr, false, true, Skip, 0.0f, {}},
      {14800, "about 2800 ms of progress without deep sleep (28 float steps fall just short of 1)", nullptr, false,
       false, 0.0f, 0.0f, {"WAKE dispersion complete elapsed=2800 ms finalEnergy=0.00"}},
  };
  runTimeline(rows, 8900);

  // SetUp runs again so the second timeline starts from the same world as the first.
  SetUp();
  const std::vector<Row> silent = {
      {9000, "asleep", nullptr, true, false, 0.0f, 0.0f, {"SLEEP enter idle=8000 ms static=7000 ms preset=2"}},
      {9100, "the mouse moves while both blends are below 0.01", [] { effectState.cursor.lastMotionAt = 9100; }, false,
       false, 0.0f, 0.0f, {}},
  };
  // With both blends below 0.01 the wake ends the sleep with no dispersion and no log line.
  runTimeline(silent, 8900);
}

TEST_F(SleepWake, NoSleepWithoutABaselineOrWhileContentMovesOrBeforeTheStaticTime) {
  struct Case {
    const char* why;
    bool baselineValid;
    uint64_t contentChangedAt;
    bool moving;
    bool sleeps;
  };
  const Case cases[] = {
      {"static exactly 1400 ms", true, 8600, false, true},
      {"static 1399 ms", true, 8601, false, false},
      {"no baseline since the pipeline came back", false, 2000, false, false},
      {"content change time 0 after a release", true, 0, false, false},
      {"the last comparison found motion", true, 2000, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SetUp();
    // The probe state starts from its defaults, so only the three fields the case sets can matter.
    effectState.motion = MotionProbeState{};
    effectState.motion.baselineValid = c.baselineValid;
    effectState.motion.contentChangedAt = c.contentChangedAt;
    effectState.motion.contentMoving = c.moving;
    tick(10000, 16.0f);
    EXPECT_EQ(effectState.sleep.sleeping, c.sleeps);
  }
}

TEST_F(SleepWake, FocusOffOrSleepDisabledEndsEverythingAtOnce) {
  struct Case {
    const char* why;
    bool sleeping, dispersing, focusOn, sleepEnabled;
    int exitLines;
  };
  const Case cases[] = {
      {"focus off while asleep", true, false, false, true, 1},
      {"sleep switched off while asleep", true, false, true, false, 1},
      {"focus off while dispersing: no completion line", false, true, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SetUp();
    SleepState& s = effectState.sleep;
    s.sleeping = c.sleeping;
    s.sleepStartAt = c.sleeping ? 5000 : 0;
    s.dispersing = c.dispersing;
    s.sleepBlend = 0.7f;
    s.deepBlend = 0.4f;
    s.wakeProgress = 0.3f;
    effectState.focusOn = c.focusOn;
    settings.sleepEnabled = c.sleepEnabled;
    tick(30000, 16.0f);
    EXPECT_FALSE(s.sleeping);
    EXPECT_FALSE(s.dispersing);
    EXPECT_EQ(s.sleepStartAt, 0u);
    EXPECT_EQ(s.sleepBlend, 0.0f);
    EXPECT_EQ(s.deepBlend, 0.0f);
    // Only sleeping, dispersing, the start time and both blends are cleared; wakeProgress keeps
    // its 0.3.
    EXPECT_EQ(s.wakeProgress, 0.3f) << "the other fields keep their values";
    // The content change time moves to the tick's time, so a new sleep has to wait out the static
    // time again.
    EXPECT_EQ(effectState.motion.contentChangedAt, 30000u);
    // The exit line appears only when the view was asleep; a dispersion cut off this way logs
    // neither exit nor completion.
    EXPECT_EQ(countLog("SLEEP exit: focus/settings"), c.exitLines);
    EXPECT_EQ(fake.log.size(), size_t(c.exitLines));
  }
}

TEST_F(SleepWake, NaturalLengthFollowsTheDepthOfTheSleep) {
  struct Case {
    uint32_t wakeMs;
    float deep;
    uint32_t natural;
  };
  const Case cases[] = {
      {18000, 1.0f, 18000}, {18000, 0.25f, 10400}, {18000, 0.0f, 2800}, {2000, 1.0f, 2800}, {2800, 1.0f, 2800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "wakeMs " << c.wakeMs << " deep " << c.deep);
    SetUp();
    settings.wakeMs = c.wakeMs;
    effectState.sleep.sleeping = true;
    effectState.sleep.sleepBlend = 1.0f;
    effectState.sleep.deepBlend = c.deep;
    // The stale field value (999, 999) differs from the cursor handed in, so the check below shows
    // which one the dispersion starts from.
    fake.cursor = {-40, 7};
    effectState.sleep.energyLastPos = {999, 999};
    startWakeDispersion(effectState, settings, 50000, fake.cursor, "mouse motion");
    const SleepState& s = effectState.sleep;
    EXPECT_EQ(s.naturalWakeMs, c.natural);
    EXPECT_TRUE(s.dispersing);
    EXPECT_FALSE(s.sleeping);
    EXPECT_EQ(s.wakeStartAt, 50000u);
    EXPECT_EQ(s.energyLastAt, 50000u);
    EXPECT_EQ(s.energyLastPos, (IntPoint{-40, 7})) << "the cursor it was handed";
  }

  // The tick hands in (0, 0) when the cursor cannot be read, and the
  // dispersion starts from exactly that, never from what the field held.
  SetUp();
  effectState.sleep.sleepBlend = 0.5f;
  effectState.sleep.energyLastPos = {1234, 5678};
  fake.cursor = {};
  startWakeDispersion(effectState, settings, 50000, fake.cursor, "window context");
  EXPECT_EQ(effectState.sleep.energyLastPos, (IntPoint{0, 0}));
}

TEST_F(SleepWake, KneeAppliesOnlyAboveADeepBlendOf012AndDt0HoldsTheDispersion) {
  // 0.12 and 0.121 sit on either side of the knee's threshold, which is strict.
  for (const float deep : {0.12f, 0.121f}) {
    SCOPED_TRACE(deep);
    SetUp();
    effectState.sleep.sleepBlend = 1.0f;
    effectState.sleep.deepBlend = deep;
    startWakeDispersion(effectState, settings, 50000, fake.cursor, "mouse motion");
    // A tick with dt 0 at the start time must leave the progress at zero.
    tick(50000, 0.0f);
    EXPECT_EQ(effectState.sleep.wakeProgress, 0.0f) << "dt 0 does not advance a dispersion";
    tick(50100, 100.0f);
    EXPECT_GT(effectState.sleep.wakeProgress, 0.0f);
    // Above the knee the sleep blend holds at 1 while the dispersion begins; at exactly 0.12 it
    // starts falling at once. The deep blend falls in both cases.
    if (deep > 0.12f) {
      EXPECT_EQ(effectState.sleep.sleepBlend, 1.0f) << "the clouds hold";
    } else {
      EXPECT_LT(effectState.sleep.sleepBlend, 1.0f) << "no knee";
    }
    EXPECT_LT(effectState.sleep.deepBlend, deep);
  }

  // Awake with dt 0: the blends follow with k = 1.
  SetUp();
  // The mouse moved 10 ms ago, so the view is awake and both blends decay toward 0.
  effectState.cursor.lastMotionAt = 9990;
  effectState.sleep.sleepBlend = 0.8f;
  effectState.sleep.deepBlend = 0.5f;
  tick(10000, 0.0f);
  // With k = 1 the sleep blend keeps a quarter of its value (0.8 to 0.2) while the deep blend
  // loses 80 % (0.5 to 0.1).
  EXPECT_FLOAT_EQ(effectState.sleep.sleepBlend, 0.2f);
  EXPECT_FLOAT_EQ(effectState.sleep.deepBlend, 0.5f - 0.8f * 0.5f);
}

TEST_F(SleepWake, FullEnergyRunsTheDispersionElevenTimesAsFast) {
  effectState.sleep.sleepBlend = 1.0f;
  effectState.sleep.deepBlend = 1.0f;
  startWakeDispersion(effectState, settings, 50000, fake.cursor, "mouse motion");
  uint64_t t = 50000;
  while (effectState.sleep.dispersing && t < 70000) {
    // The energy is forced to 1 before each tick, since it decays between samples and no mouse
    // samples come in here.
    effectState.sleep.wakeEnergy = 1.0f;
    tick(t += 16, 16.0f);
  }
  // From a natural length of 18000 ms the dispersion ends near 18000 / 11, about 1636 ms, within
  // one 16 ms tick.
  EXPECT_NEAR(double(t - 50000), 18000.0 / 11.0, 16.0);
  EXPECT_EQ(countLog("WAKE dispersion complete elapsed=" + std::to_string(t - 50000) + " ms finalEnergy=1.00"), 1);
  // The completion line reports the energy as 1.00, and the energy is then cleared.
  EXPECT_EQ(effectState.sleep.wakeEnergy, 0.0f);
}

class WakeEnergy : public ::testing::Test {
 protected:
  // The last sample sits at the origin at time 1000, so each case's step is its own position and
  // its dt is t minus 1000.
  void SetUp() override {
    resetWorld();
    sleep().dispersing = true;
    sleep().energyLastAt = 1000;
    sleep().energyLastPos = {0, 0};
  }
  SleepState& sleep() { return effectState.sleep; }
  void sample(int32_t x, int32_t y, uint64_t t) { updateWakeEnergy(sleep(), IntPoint{x, y}, t); }
};

TEST_F(WakeEnergy, OutsideADispersionItIsClearedAndTheFirstSampleOnlyRemembers) {
  sleep().dispersing = false;
  sleep().wakeEnergy = 0.7f;
  // Outside a dispersion a sample clears the energy and the last sample time, whatever it held.
  sample(50, 50, 2000);
  EXPECT_EQ(sleep().wakeEnergy, 0.0f);
  EXPECT_EQ(sleep().energyLastAt, 0u);

  sleep().dispersing = true;
  // With the last sample time at 0 the first sample in a dispersion only records the position and
  // time and adds no energy.
  sample(50, 50, 2000);
  EXPECT_EQ(sleep().energyLastAt, 2000u);
  EXPECT_EQ(sleep().energyLastPos, (IntPoint{50, 50}));
  EXPECT_EQ(sleep().wakeEnergy, 0.0f);
}

TEST_F(WakeEnergy, SpeedGainReversalBonusAndDecay) {
  struct Case {
    const char* why;
    float before;
    FloatPoint lastDelta;
    int32_t dx, dy;
    uint64_t dt;
    float after;
  };
  // Energy decays by exp(-dt / 780 ms) on each sample, applied to the value before any gain.
  const float decay16 = std::exp(-16.0f / 780.0f);
  // Gain starts above 520 px/s (13 px in 25 ms adds nothing) and is full, 0.024, from 2620 px/s
  // (42 px in 16 ms is 2625). A full-gain step straight back along a previous step longer than 1
  // px raises that to 0.129. The step factor f, 1 at 16 ms, is held to 0.55 to 2.2, and dt counts
  // as at most 120 ms, so 400 px in 500 ms still reaches full gain.
  const Case cases[] = {
      {"a step of 1.41 px only decays", 0.5f, {30, 0}, 1, 1, 16, 0.5f * decay16},
      {"exactly 520 px/s adds nothing", 0.5f, {0, 0}, 13, 0, 25, 0.5f * std::exp(-25.0f / 780.0f)},
      {"2620 px/s or more: full gain", 0.0f, {0, 0}, 42, 0, 16, 0.024f},
      {"full gain reversing: the bonus", 0.0f, {42, 0}, -42, 0, 16, 0.129f},
      {"a right angle is no reversal", 0.0f, {42, 0}, 0, 42, 16, 0.024f},
      {"a short previous step gives no bonus", 0.0f, {1, 0}, -42, 0, 16, 0.024f},
      {"dt above 120 ms counts as 120; f at most 2.2", 0.0f, {0, 0}, 400, 0, 500, 0.024f * 2.2f},
      {"dt of 1 ms: f at least 0.55", 0.0f, {0, 0}, 5, 0, 1, 0.024f * 0.55f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SetUp();
    sleep().wakeEnergy = c.before;
    sleep().energyLastDelta = c.lastDelta;
    sample(c.dx, c.dy, 1000 + c.dt);
    EXPECT_NEAR(sleep().wakeEnergy, c.after, 1e-5f);
    EXPECT_EQ(sleep().energyLastAt, 1000 + c.dt);
    EXPECT_EQ(sleep().energyLastPos, (IntPoint{c.dx, c.dy}));
  }
}

TEST_F(WakeEnergy, ShakingLogsHalfAndNearFullOnceEachAndHugeJumpsDoNotOverflow) {
  uint64_t t = 1000;
  int32_t x = 0;
  for (int i = 0; i < 40; ++i) {
    // Steps of 60 px every 16 ms, about 3750 px/s, reverse direction on every sample after the
    // first.
    x = (i % 2) ? 0 : 60;
    sample(x, 0, t += 16);
  }
  EXPECT_GE(sleep().wakeEnergy, 0.9f);
  // Each energy mark is logged once however long the shaking goes on, and these two are the only
  // lines.
  EXPECT_EQ(countLog("WAKE dispersion energy 50%"), 1);
  EXPECT_EQ(countLog("WAKE dispersion energy 90%"), 1);
  EXPECT_EQ(fake.log.size(), 2u);

  // Across a desktop wider than 32-bit squares allow: fast motion, not a
  // wrapped distance.
  SetUp();
  sleep().energyLastPos = {-2'000'000'000, -2'000'000'000};
  sample(2'000'000'000, 2'000'000'000, 1016);
  EXPECT_FLOAT_EQ(sleep().wakeEnergy, 0.024f);
  EXPECT_FLOAT_EQ(sleep().energyLastDelta.x, 4.0e9f);
}

}  // namespace
