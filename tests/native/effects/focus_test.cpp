// Focus on and off, the lid effect and the preset command, with the real
// effect state against the fake platform.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/frame_timer.h"
#include "effects/effect_state.h"
#include "effects/focus.h"
#include "fake_platform.h"

namespace {

// Field-by-field comparison of two effect states, naming each difference.
bool same(float a, float b) { return a == b; }
// The overloads below let differences() compare every field type with the single name same(). Each
// compares with exact ==, so even a float that differs by one rounding step is reported.
bool same(uint64_t a, uint64_t b) { return a == b; }
bool same(uint32_t a, uint32_t b) { return a == b; }
bool same(int32_t a, int32_t b) { return a == b; }
bool same(bool a, bool b) { return a == b; }
bool same(const IntPoint& a, const IntPoint& b) { return a == b; }
// FloatPoint is compared coordinate by coordinate with ==, so a NaN coordinate would never match
// itself. sentinelState() sets no NaN, so every comparison here is meaningful.
bool same(const FloatPoint& a, const FloatPoint& b) { return a.x == b.x && a.y == b.y; }
bool same(const AttentionRect& a, const AttentionRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom && a.kind == b.kind &&
         a.valid == b.valid;
}
bool same(const GhostRect& a, const GhostRect& b) {
  return same(a.rect, b.rect) && a.startTick == b.startTick && a.durationMs == b.durationMs && a.strength == b.strength;
}
bool same(const TrailPoint& a, const TrailPoint& b) {
  return a.x == b.x && a.y == b.y && a.startTick == b.startTick && a.durationMs == b.durationMs &&
         a.strength == b.strength;
}
bool same(const HeatPoint& a, const HeatPoint& b) {
  return a.x == b.x && a.y == b.y && a.heat == b.heat && a.tick == b.tick && a.holdMs == b.holdMs;
}
// Sizes are compared first, then each element goes through the matching overload above. This
// covers the trail, ghost, heat, rect and pixel vectors alike.
template <typename T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!same(a[i], b[i])) return false;
  }
  return true;
}
// Taking the array by reference keeps its length of 16 in the type, so only motion.snapshot-shaped
// arrays bind here.
bool same(const uint64_t (&a)[16], const uint64_t (&b)[16]) {
  for (int i = 0; i < 16; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// differences() names every field of these records. A field added to one of
// them changes its size: list it below, then update the size here.
static_assert(sizeof(CursorState) == 48, "a CursorState field is missing from differences()");
static_assert(sizeof(DwellState) == 48, "a DwellState field is missing from differences()");
static_assert(sizeof(SmartTargetState) == 116, "a SmartTargetState field is missing from differences()");
static_assert(sizeof(ClickState) == 72, "a ClickState field is missing from differences()");
static_assert(sizeof(SelectionState) == 128, "a SelectionState field is missing from differences()");
static_assert(sizeof(MotionProbeState) == 168, "a MotionProbeState field is missing from differences()");
static_assert(sizeof(SleepState) == 96, "a SleepState field is missing from differences()");
// The EffectState size also counts the top-level fields: focusOn, focusFade, the lid times and the
// three vectors. A new top-level field trips this assert as well.
static_assert(sizeof(EffectState) == 792, "an EffectState field is missing from differences()");

// Returns the path of every listed field whose values differ, in list order. Tests compare the
// result against an empty vector, so a failure prints the exact fields that moved instead of a
// bare false.
std::vector<std::string> differences(const EffectState& a, const EffectState& b) {
  std::vector<std::string> out;
// #f turns the member path into the reported text, so a difference in cursor.cursorPx is reported
// as "cursor.cursorPx".
#define FIELD(f) \
  if (!same(a.f, b.f)) out.push_back(#f);
  FIELD(focusOn) FIELD(focusFade) FIELD(lastTickAt) FIELD(lidActive) FIELD(lidStartAt) FIELD(lidRequestedAt)
  FIELD(trailPoints) FIELD(ghosts) FIELD(scrubPoints)
  FIELD(cursor.cursorPx) FIELD(cursor.lastMotionAt) FIELD(cursor.lastMotionPos) FIELD(cursor.trailSamplePos)
  FIELD(cursor.lastTrailAt) FIELD(cursor.lastScrubAt)
  FIELD(dwell.anchor) FIELD(dwell.startAt) FIELD(dwell.qualified) FIELD(dwell.element)
  FIELD(smart.rawTarget) FIELD(smart.target) FIELD(smart.targetBlend) FIELD(smart.rawWindow) FIELD(smart.window)
  FIELD(smart.windowBlend) FIELD(smart.lastLoggedKind) FIELD(smart.lastLoggedWindowWidth)
  FIELD(smart.lastLoggedWindowHeight)
  FIELD(clicks.buttonDown) FIELD(clicks.downPos) FIELD(clicks.lastClickAt) FIELD(clicks.lastClickPos)
  FIELD(clicks.windowHold)
  FIELD(selection.pending) FIELD(selection.dragRect) FIELD(selection.dragStartPos) FIELD(selection.dragEndPos)
  FIELD(selection.releasedAt) FIELD(selection.rects) FIELD(selection.heldAt) FIELD(selection.preFrameWanted)
  FIELD(selection.preFrameValid) FIELD(selection.preFramePixels) FIELD(selection.preFrameWidth)
  FIELD(selection.preFrameHeight)
  FIELD(motion.lastProbeAt) FIELD(motion.stagingIndex) FIELD(motion.stagingPrimed) FIELD(motion.snapshot)
  FIELD(motion.baselineValid) FIELD(motion.contentChangedAt) FIELD(motion.contentMoving)
  FIELD(sleep.sleeping) FIELD(sleep.sleepStartAt) FIELD(sleep.sleepBlend) FIELD(sleep.deepBlend)
  FIELD(sleep.dispersing) FIELD(sleep.wakeStartAt) FIELD(sleep.sleepAtWake) FIELD(sleep.deepAtWake)
  FIELD(sleep.wakeProgress) FIELD(sleep.naturalWakeMs) FIELD(sleep.wakeEnergy) FIELD(sleep.energyLastAt)
  FIELD(sleep.energyLastPos) FIELD(sleep.energyLastDelta) FIELD(sleep.energyHalfLogged)
  FIELD(sleep.energyNearFullLogged)
#undef FIELD
  return out;
}

// Builds a valid rect; AttentionRect's aggregate order is left, top, right, bottom, kind, valid.
AttentionRect rect(float l, float t, float r, float b, TargetKind kind) { return AttentionRect{l, t, r, b, kind, true}; }

// Every field away from its initial value and from every value a reset
// writes.
EffectState sentinelState(bool focusOn) {
  EffectState e;
  e.focusOn = focusOn;
  e.focusFade = 0.37f;
  // Each time gets its own number (4441, 4442, 4443…), so a reset that copies one field into
  // another still shows as a difference.
  e.lastTickAt = 4441;
  e.lidActive = true;
  e.lidStartAt = 4442;
  e.lidRequestedAt = 4443;
  e.trailPoints = {TrailPoint{1, 2, 3, 400, 0.5f}, TrailPoint{5, 6, 7, 800, 0.9f}};
  e.ghosts = {GhostRect{rect(1, 2, 30, 40, ElementKind2), 9, 900, 1.1f}};
  e.scrubPoints = {HeatPoint{7, 8, 0.4f, 10, 2000}, HeatPoint{9, 10, 0.6f, 11, 3000}};
  e.cursor = CursorState{FloatPoint{11.5f, 12.5f}, 13, IntPoint{14, 15}, IntPoint{16, 17}, 18, 19};
  e.dwell = DwellState{IntPoint{20, 21}, 22, true, rect(23, 24, 25, 26, ElementKind3)};
  e.smart.rawTarget = rect(27, 28, 29, 30, ElementKind1);
  e.smart.target = rect(31, 32, 33, 34, ElementKind1);
  e.smart.targetBlend = 0.81f;
  e.smart.rawWindow = rect(35, 36, 37, 38, WindowContext);
  e.smart.window = rect(39, 40, 41, 42, WindowContext);
  e.smart.windowBlend = 0.82f;
  e.smart.lastLoggedKind = 2;
  e.smart.lastLoggedWindowWidth = 640;
  e.smart.lastLoggedWindowHeight = 480;
  e.clicks = ClickState{true, IntPoint{43, 44}, 45, IntPoint{46, 47}, GhostRect{rect(48, 49, 50, 51, WindowHold), 52, 9500, 1.0f}};
  e.selection.pending = true;
  e.selection.dragRect = rect(53, 54, 55, 56, TextSelection);
  e.selection.dragStartPos = IntPoint{57, 58};
  e.selection.dragEndPos = IntPoint{59, 60};
  e.selection.releasedAt = 61;
  e.selection.rects = {rect(62, 63, 64, 65, TextSelection)};
  e.selection.heldAt = 66;
  e.selection.preFrameWanted = true;
  e.selection.preFrameValid = true;
  // Two pixels with width 2 and height 1 keep the pre-frame dimensions consistent with its pixel
  // count.
  e.selection.preFramePixels = {0xff00ff00u, 0x12345678u};
  e.selection.preFrameWidth = 2;
  e.selection.preFrameHeight = 1;
  e.motion.lastProbeAt = 67;
  e.motion.stagingIndex = 1;
  e.motion.stagingPrimed = true;
  // Snapshot entries 1000 to 1015 are all distinct, so a reset or reordering of any single slot is
  // visible.
  for (int i = 0; i < 16; ++i) e.motion.snapshot[i] = 1000u + static_cast<uint64_t>(i);
  e.motion.baselineValid = true;
  e.motion.contentChangedAt = 68;
  e.motion.contentMoving = true;
  // The values follow SleepState's declaration order, the same order in which differences() lists
  // the sleep fields.
  e.sleep = SleepState{true, 69, 0.7f, 0.6f, true, 70, 0.5f, 0.4f, 0.3f, 7100, 0.2f, 72, IntPoint{73, 74}, FloatPoint{7.5f, 7.6f}, true, true};
  return e;
}

// The same for every direction of the toggle.
void expectHeldSelectionAndHoldCleared(EffectState& x) {
  // Turns an expected state into what every toggle leaves of the selection and hold. dragRect, the
  // drag positions, releasedAt, heldAt and the pre-frame dimensions keep their sentinel values.
  x.selection.rects.clear();
  x.selection.preFramePixels.clear();
  x.selection.pending = false;
  x.selection.preFrameWanted = false;
  x.selection.preFrameValid = false;
  x.clicks.windowHold.rect.valid = false;
}
// Only the flags, blends and times are zeroed. naturalWakeMs, energyLastPos, energyLastDelta and
// both logged flags keep their sentinel values, so the tests show those fields survive a toggle.
void expectSleepCleared(EffectState& x) {
  SleepState& s = x.sleep;
  s.sleeping = s.dispersing = false;
  s.sleepBlend = s.deepBlend = s.sleepAtWake = s.deepAtWake = s.wakeProgress = s.wakeEnergy = 0.0f;
  s.sleepStartAt = s.wakeStartAt = s.energyLastAt = 0;
}

class Focus : public ::testing::Test {
 protected:
  // resetWorld() restores the shared records and the fake's logs and counters before each test, so
  // every expected log starts empty.
  void SetUp() override { resetWorld(); }
};

TEST_F(Focus, SwitchingOnResetsExactlyItsList) {
  effectState = sentinelState(false);
  // With the output origin at (-1920, 100) and the cursor at (-1000, 400), monitor pixels are
  // (-1000 + 1920, 400 - 100) = (920, 300), the cursorPx expected below.
  gpuPipeline.outputRect = OutputRect{-1920, 100, 1920, 1080};
  gpuPipeline.gpuFailCount = 5;
  gpuPipeline.gpuRetryAt = 777;
  fake.cursor = IntPoint{-1000, 400};
  fake.now = 90000;

  EffectState expected = sentinelState(true);
  // Switching on reads the cursor once. Both raw positions take it, lastMotionAt takes now
  // (90000), and the trail and scrub times go to 0.
  expected.cursor = CursorState{FloatPoint{920.0f, 300.0f}, 90000, IntPoint{-1000, 400}, IntPoint{-1000, 400}, 0, 0};
  expected.trailPoints.clear();
  expected.ghosts.clear();
  expected.scrubPoints.clear();
  expectHeldSelectionAndHoldCleared(expected);
  expected.smart.targetBlend = 0.0f;
  expected.smart.windowBlend = 0.0f;
  // The fallback target is a 16 px square centred on the cursor: 920 ± 8 by 300 ± 8, marked
  // invalid.
  expected.smart.rawTarget = AttentionRect{912.0f, 292.0f, 928.0f, 308.0f, MouseFallback, false};
  expected.smart.target = expected.smart.rawTarget;
  expected.smart.rawWindow.valid = false;
  expected.smart.window.valid = false;
  expected.smart.lastLoggedWindowWidth = 0;
  expected.smart.lastLoggedWindowHeight = 0;
  // The dwell restarts at the raw cursor position at now, unqualified and with an empty element.
  expected.dwell = DwellState{IntPoint{-1000, 400}, 90000, false, AttentionRect{}};
  expected.motion.baselineValid = false;
  expected.motion.contentMoving = false;
  // Switching on also restarts the motion probe's clock at now and drops its baseline.
  expected.motion.contentChangedAt = 90000;
  expectSleepCleared(expected);

  toggleFocus();
  EXPECT_EQ(differences(effectState, expected), std::vector<std::string>{});
  EXPECT_EQ(gpuPipeline.gpuFailCount, 5u);  // the schedule is left alone on the way in
  EXPECT_EQ(gpuPipeline.gpuRetryAt, 777u);
  EXPECT_EQ(fake.log, std::vector<std::string>{"FOCUS on"});
  EXPECT_EQ(fake.semanticActiveCalls, std::vector<bool>{true});
  // Switching on sets the fast 7 ms tick and the high timer resolution.
  EXPECT_EQ(appShell.timerIntervalMs, 7u);
  EXPECT_TRUE(appShell.highResTimerOn);
}

TEST_F(Focus, SwitchingOffResetsExactlyItsList) {
  effectState = sentinelState(true);
  gpuPipeline.gpuFailCount = 5;
  gpuPipeline.gpuRetryAt = 777;
  // A 14 ms interval set before switching off must survive the toggle.
  appShell.timerIntervalMs = 14;

  EffectState expected = sentinelState(false);
  // The trail points and the smoothed target stay and fade with the focus.
  expected.smart.rawTarget.valid = false;
  expected.smart.rawWindow.valid = false;
  expected.smart.windowBlend = 0.0f;
  expected.ghosts.clear();
  expected.scrubPoints.clear();
  expectHeldSelectionAndHoldCleared(expected);
  // Switching off keeps dwell.anchor but clears its start time, qualification and element.
  expected.dwell.startAt = 0;
  expected.dwell.qualified = false;
  expected.dwell.element.valid = false;
  expectSleepCleared(expected);
  expected.motion.baselineValid = false;

  toggleFocus();
  EXPECT_EQ(differences(effectState, expected), std::vector<std::string>{});
  // Unlike switching on, switching off clears the GPU rebuild schedule.
  EXPECT_EQ(gpuPipeline.gpuFailCount, 0u);
  EXPECT_EQ(gpuPipeline.gpuRetryAt, 0u);
  EXPECT_EQ(fake.log, std::vector<std::string>{"FOCUS off"});
  EXPECT_EQ(fake.semanticActiveCalls, std::vector<bool>{false});
  EXPECT_EQ(appShell.timerIntervalMs, 14u);  // the tick slows it once the fades end
  // Switching off never reads the cursor, unlike switching on.
  EXPECT_EQ(fake.cursorReads, 0);
}

TEST_F(Focus, OnOffOnLogsEachAndKeepsTrailOnlyUntilTheNextOn) {
  fake.cursor = IntPoint{100, 100};
  toggleFocus();
  // A trail point and a ghost are added by hand while focus is on.
  effectState.trailPoints.push_back(TrailPoint{1, 1, 1, 3800, 0.62f});
  effectState.ghosts.push_back(GhostRect{rect(0, 0, 20, 20, ElementKind1), 1, 3800, 1.0f});
  // Switching off drops the ghost but keeps the trail point to fade out.
  toggleFocus();
  EXPECT_EQ(effectState.trailPoints.size(), 1u);
  EXPECT_TRUE(effectState.ghosts.empty());
  // The next switch-on clears the trail point that survived the off.
  toggleFocus();
  EXPECT_TRUE(effectState.trailPoints.empty());
  EXPECT_EQ(fake.log, (std::vector<std::string>{"FOCUS on", "FOCUS off", "FOCUS on"}));
}

TEST_F(Focus, ResolutionOnFocusOffFollowsTheLidEffect) {
  toggleFocus();
  // With the lid effect running, switching focus off must keep the high timer resolution, so
  // endCalls stays 0.
  startLidEffect();
  toggleFocus();  // off while the lid effect runs
  EXPECT_TRUE(appShell.highResTimerOn);
  EXPECT_EQ(fake.endCalls, 0);
  // Clearing lidActive directly plays the lid effect's end for the next off.
  effectState.lidActive = false;
  toggleFocus();
  // With no lid effect, switching off drops the high resolution with exactly one end call.
  toggleFocus();  // off with no lid effect
  EXPECT_FALSE(appShell.highResTimerOn);
  EXPECT_EQ(fake.endCalls, 1);
}

TEST_F(Focus, SafeModeBlocksToggleAndLidEveryTime) {
  appShell.safeMode = true;
  // The odd interval shows that nothing touches the timer: no SetTimer call and no winmm load
  // follow.
  appShell.timerIntervalMs = 1000;
  const EffectState before = effectState;
  toggleFocus();
  toggleFocus();
  startLidEffect();
  startLidEffect();
  EXPECT_EQ(differences(effectState, before), std::vector<std::string>{});
  EXPECT_EQ(fake.log, (std::vector<std::string>{"SAFE MODE: Focus toggle blocked", "SAFE MODE: Focus toggle blocked",
                                                 "SAFE MODE: lid effect blocked", "SAFE MODE: lid effect blocked"}));
  EXPECT_TRUE(fake.setTimerCalls.empty());
  EXPECT_EQ(fake.winmmLoads, 0);
  EXPECT_TRUE(fake.semanticActiveCalls.empty());
}

TEST_F(Focus, LidEffectStartsWithFocusOff) {
  fake.now = 12345;
  startLidEffect();
  EXPECT_TRUE(effectState.lidActive);
  // Both the start time and the request time take the current clock.
  EXPECT_EQ(effectState.lidStartAt, 12345u);
  EXPECT_EQ(effectState.lidRequestedAt, 12345u);
  EXPECT_FALSE(effectState.focusOn);
  EXPECT_TRUE(appShell.highResTimerOn);
  // Starting the lid effect sets the timer to 7 ms once, even with focus off.
  EXPECT_EQ(fake.setTimerCalls, std::vector<uint32_t>{7});
  EXPECT_EQ(fake.log, std::vector<std::string>{"LID GPU effect start"});
}

TEST_F(Focus, AtmospherePresetIsClampedSavedAndLogged) {
  struct Row {
    int32_t asked;
    uint32_t stored;
  };
  // Requests are clamped to 0..3. For example, 7 and INT32_MAX store 3, while -1 and INT32_MIN
  // store 0, so both extremes are handled without overflow.
  const Row rows[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 3}, {-1, 0}, {INT32_MIN, 0}, {INT32_MAX, 3}};
  for (const Row& row : rows) {
    // The fixture's SetUp runs once per test, so each row resets the world itself. Starting from
    // preset 2 means row {2, 2} checks a request that changes nothing.
    resetWorld();
    settings.preset = 2;
    setAtmospherePreset(row.asked);
    EXPECT_EQ(settings.preset, row.stored) << row.asked;
    // The settings are saved once per call, even when the stored value is unchanged.
    EXPECT_EQ(fake.saveCalls, 1);
    EXPECT_EQ(fake.log, std::vector<std::string>{"Atmosphere preset=" + std::to_string(row.stored)});
  }
}

// What the emergency hide must leave of a busy state: the heat points, the
// cursor record, the smoothed target, the rest of the clicks, selection,
// motion and sleep records, and lidStartAt.
EffectState expectedAfterEmergencyHide(bool focusOn) {
  EffectState expected = sentinelState(focusOn);
  // The hide forces focus, fade and the lid effect off, whichever way focus started, so one
  // expectation serves both loop values.
  expected.focusOn = false;
  expected.focusFade = 0.0f;
  expected.lidActive = false;
  expected.lidRequestedAt = 0;
  expected.trailPoints.clear();
  expected.ghosts.clear();
  expectHeldSelectionAndHoldCleared(expected);
  expected.dwell.startAt = 0;
  expected.dwell.qualified = false;
  expected.dwell.element.valid = false;
  expected.smart.targetBlend = 0.0f;
  expected.smart.rawTarget.valid = false;
  expected.smart.windowBlend = 0.0f;
  expected.smart.rawWindow.valid = false;
  // Unlike toggling off, the hide also invalidates the smoothed window.
  expected.smart.window.valid = false;
  expectSleepCleared(expected);
  expected.motion.baselineValid = false;
  return expected;
}

// resetEffectForEmergencyHide works only on the state passed in, so no world reset is needed.
TEST(EmergencyHideReset, ClearsExactlyItsList) {
  for (bool focusOn : {true, false}) {
    EffectState state = sentinelState(focusOn);
    resetEffectForEmergencyHide(state);
    EXPECT_EQ(differences(state, expectedAfterEmergencyHide(focusOn)), std::vector<std::string>{}) << focusOn;
  }
}

TEST(PipelineReleaseReset, ClearsTheProbeAndThePreFrameAndKeepsTheStorage) {
  for (bool focusOn : {true, false}) {
    EffectState state = sentinelState(focusOn);
    // Filling 1000 pixels gives a capacity well above the sentinel's two. Comparing capacity after
    // the reset shows that clear() kept the allocation.
    state.selection.preFramePixels.assign(1000, 7u);
    const size_t capacity = state.selection.preFramePixels.capacity();
    EffectState expected = sentinelState(focusOn);
    // The probe's staging, baseline and times go to 0, but motion.snapshot and contentMoving keep
    // their sentinel values.
    expected.motion.stagingPrimed = false;
    expected.motion.stagingIndex = 0;
    expected.motion.baselineValid = false;
    expected.motion.contentChangedAt = 0;
    expected.motion.lastProbeAt = 0;
    expected.selection.preFrameWanted = false;
    expected.selection.preFrameValid = false;
    expected.selection.preFramePixels.clear();

    resetEffectForPipelineRelease(state);
    EXPECT_EQ(differences(state, expected), std::vector<std::string>{}) << focusOn;
    EXPECT_EQ(state.selection.preFramePixels.capacity(), capacity) << "storage kept for the next drag";
  }
}

TEST_F(Focus, EmergencyHideReleasesIdlesAndLogsAlsoWithFocusOff) {
  for (bool focusOn : {true, false}) {
    resetWorld();
    effectState = sentinelState(focusOn);
    // gpuReady follows focusOn, so one pass has a pipeline standing and one does not. The release
    // is expected once in both passes.
    gpuPipeline.gpuReady = focusOn;
    gpuPipeline.gpuFailCount = 3;
    gpuPipeline.gpuRetryAt = 999;
    gpuPipeline.presentFailCount = 1;
    gpuPipeline.lastZOrderGuardAt = 321;
    appShell.timerIntervalMs = 7;
    // The high resolution is switched on and its SetTimer calls are cleared, so only the hide's
    // own timer call remains to check.
    setHighTimerResolution(true);
    fake.setTimerCalls.clear();

    emergencyHideOverlay();
    EXPECT_EQ(differences(effectState, expectedAfterEmergencyHide(focusOn)), std::vector<std::string>{});
    EXPECT_EQ(fake.semanticActiveCalls, std::vector<bool>{false});
    EXPECT_EQ(fake.releaseCalls, 1) << "released even when no pipeline stands";
    EXPECT_FALSE(appShell.highResTimerOn);
    EXPECT_EQ(fake.endCalls, 1);
    // The hide slows the timer to 250 ms with a single SetTimer call.
    EXPECT_EQ(fake.setTimerCalls, std::vector<uint32_t>{250});
    EXPECT_EQ(appShell.timerIntervalMs, 250u);
    EXPECT_EQ(gpuPipeline.gpuFailCount, 0u) << "the rebuild schedule is cleared";
    EXPECT_EQ(gpuPipeline.gpuRetryAt, 0u);
    // Present failures and the z-order guard time are not part of the hide's reset.
    EXPECT_EQ(gpuPipeline.presentFailCount, 1u);
    EXPECT_EQ(gpuPipeline.lastZOrderGuardAt, 321u);
    EXPECT_EQ(fake.log, std::vector<std::string>{"EMERGENCY overlay hidden and GPU released"});
  }
}

TEST_F(Focus, AfterAnEmergencyHideTheNextToggleSwitchesFocusOn) {
  toggleFocus();
  emergencyHideOverlay();
  // The hide left focusOn false, so this toggle switches focus on again, giving the third semantic
  // call.
  toggleFocus();
  EXPECT_TRUE(effectState.focusOn);
  EXPECT_EQ(fake.semanticActiveCalls, (std::vector<bool>{true, false, true}));
}

TEST(Smootherstep, ClampsAndEases) {
  // These values match 6x^5 - 15x^4 + 10x^3 with x clamped to [0, 1]. At 0.25 this is 0.005859375
  // - 0.05859375 + 0.15625 = 0.103515625, and 0.75 mirrors it to 1 - 0.103515625.
  const std::pair<float, float> rows[] = {{-0.5f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f},
                                          {2.0f, 1.0f},  {0.25f, 0.103515625f}, {0.75f, 0.896484375f}};
  for (const auto& [x, y] : rows) EXPECT_FLOAT_EQ(smootherstep(x), y) << x;
}

TEST(EffectStateRecord, MonitorPixelsDoNotOverflow) {
  // INT32_MAX - INT32_MIN is 4294967295, which does not fit in 32 bits. The expected sum shows the
  // subtraction does not wrap.
  const FloatPoint p = monitorPixels(IntPoint{INT32_MAX, INT32_MIN}, IntPoint{INT32_MIN, INT32_MAX});
  EXPECT_FLOAT_EQ(p.x, 4294967295.0f);
  EXPECT_FLOAT_EQ(p.y, -4294967295.0f);
  // These are the same numbers as the switch-on test: (-1000 + 1920, 400 - 100) = (920, 300).
  const FloatPoint q = monitorPixels(IntPoint{-1000, 400}, IntPoint{-1920, 100});
  EXPECT_EQ(q.x, 920.0f);
  EXPECT_EQ(q.y, 300.0f);
}

}  // namespace
