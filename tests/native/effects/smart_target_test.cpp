// The smart target's rules, driven through a block in ordinary memory: which
// reports are taken, their margins and clipping, the ghosts and log lines on
// changes, the poll spacing and the smoothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/log.h"
#include "app/mouse_hook.h"
#include "effects/click_memory.h"
#include "effects/dwell.h"
#include "effects/residuals.h"
#include "effects/sleep.h"
#include "effects/smart_target.h"

namespace {

// The log sink lambda captures nothing, so it reaches the lines through this namespace-scope
// vector; each Rig clears it.
std::vector<std::string> logged;
// The polls that reported a new window context.
std::vector<std::string> wakes;

struct Rig {
  // The block is initialised as active but with sequence 0, so it reads as unpublished until a
  // setter bumps the sequence.
  SemanticSharedBlock block{};
  SemanticLink link;
  EffectState state;
  Settings settings;
  // The covered output sits at (100, 50) on the desktop.
  OutputRect output{100, 50, 1920, 1080};
  uint64_t now = 100000;

  Rig() {
    initialiseSemanticBlock(block, true);
    link.block = &block;
    state.focusOn = true;
    // The cursor is in monitor pixels; the mouse fallback is the 16 x 16 box around it, (492, 392,
    // 508, 408).
    state.cursor.cursorPx = FloatPoint{500.0f, 400.0f};
    logged.clear();
    wakes.clear();
    setLogSink([](const char* text) { logged.emplace_back(text); });
  }
  // The sink is removed so later tests do not log into the vector.
  ~Rig() { setLogSink(nullptr); }

  // Bounds are in screen pixels; bumping the sequence makes the next read see a published block.
  void element(int32_t kind, float l, float t, float r, float b) {
    block.elementValid = 1;
    block.elementKind = kind;
    const float e[4] = {l, t, r, b};
    for (int i = 0; i < 4; ++i) block.elementBounds[i] = e[i];
    ++block.sequence;
  }
  void noElement() {
    block.elementValid = 0;
    ++block.sequence;
  }
  void window(float l, float t, float r, float b) {
    block.windowValid = 1;
    const float w[4] = {l, t, r, b};
    for (int i = 0; i < 4; ++i) block.windowBounds[i] = w[i];
    ++block.sequence;
  }
  // The next tick that polls (45 ms later), with a 16 ms step.
  void poll(float dt = 16.0f) {
    now += 45;
    // Only polls that report a new window context are recorded, so a test can count them.
    if (updateSmartTarget(state, link, output, settings, now, dt).newWindowContext) wakes.emplace_back("new window");
  }
  const AttentionRect& raw() const { return state.smart.rawTarget; }
};

void expectRect(const AttentionRect& r, float l, float t, float rr, float b, const std::string& what) {
  EXPECT_FLOAT_EQ(r.left, l) << what;
  EXPECT_FLOAT_EQ(r.top, t) << what;
  EXPECT_FLOAT_EQ(r.right, rr) << what;
  EXPECT_FLOAT_EQ(r.bottom, b) << what;
}

// rfind with position 0 only matches at the start, so this keeps the lines that begin with the
// prefix.
std::vector<std::string> windowLines() {
  std::vector<std::string> out;
  for (const std::string& l : logged) {
    if (l.rfind("WINDOW context", 0) == 0) out.push_back(l);
  }
  return out;
}

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

TEST(SmartTargetElement, AcceptanceMarginsAndClippingByKind) {
  struct Case {
    const char* what;
    int32_t kind;
    float l, t, r, b;  // screen pixels; the output starts at (100, 50)
    bool accepted;
    float ml, mt, mr, mb;  // the stored target in monitor pixels
  };
  // Kind 1 grows by 4 px each side, kind 2 by 9, kind 3 by 7: screen (500, 300, 600, 340) is
  // monitor (400, 250, 500, 290) and becomes (396, 246, 504, 294) for kind 1. An element needs at
  // least 12 whole px of width and 10 of height on the output before the margin, which is then
  // clipped to the output. Only kinds 1 to 3 are taken, and any non-finite or inverted bounds or
  // bounds beyond a million px are refused.
  const Case cases[] = {
      {"kind 1 grows by 4", 1, 500, 300, 600, 340, true, 396, 246, 504, 294},
      {"kind 2 of 12 x 10 becomes 30 x 28", 2, 500, 300, 512, 310, true, 391, 241, 421, 269},
      {"kind 3 grows by 7", 3, 500, 300, 600, 340, true, 393, 243, 507, 297},
      {"11.4 px wide rounds to 11", 1, 500, 300, 511.4f, 320, false, 0, 0, 0, 0},
      {"11.5 px wide rounds to 12", 1, 500, 300, 511.5f, 320, true, 396, 246, 416, 274},
      {"9.4 px high rounds to 9", 1, 500, 300, 600, 309.4f, false, 0, 0, 0, 0},
      {"only 11 whole px on the output", 1, 69, 300, 111, 340, false, 0, 0, 0, 0},
      {"12 px on the output, margin cut at the edge", 2, 70, 300, 112, 340, true, 0, 241, 21, 299},
      {"margin cut at the bottom right", 1, 1990, 1100, 2020, 1130, true, 1886, 1046, 1920, 1080},
      {"kind 0", 0, 500, 300, 600, 340, false, 0, 0, 0, 0},
      {"kind 4", 4, 500, 300, 600, 340, false, 0, 0, 0, 0},
      {"kind -1", -1, 500, 300, 600, 340, false, 0, 0, 0, 0},
      {"inverted", 1, 600, 300, 500, 340, false, 0, 0, 0, 0},
      {"NaN", 1, kNaN, 300, 600, 340, false, 0, 0, 0, 0},
      {"infinite", 1, 500, 300, kInf, 340, false, 0, 0, 0, 0},
      {"beyond a million px", 1, 500, 300, 1000001.0f, 340, false, 0, 0, 0, 0},
      {"near the float range", 1, -3e38f, -3e38f, 3e38f, 3e38f, false, 0, 0, 0, 0},
      {"off the output", 1, 5000, 300, 5100, 340, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.element(c.kind, c.l, c.t, c.r, c.b);
    rig.poll();
    EXPECT_EQ(rig.raw().valid, c.accepted) << c.what;
    if (c.accepted) {
      EXPECT_EQ(rig.raw().kind, c.kind) << c.what;
      expectRect(rig.raw(), c.ml, c.mt, c.mr, c.mb, c.what);
    } else {
      // A refused report leaves the mouse fallback box as the raw target, marked not valid.
      EXPECT_EQ(rig.raw().kind, MouseFallback) << c.what;
      expectRect(rig.raw(), 492, 392, 508, 408, c.what);
    }
  }
  Rig invalid;
  invalid.element(1, 500, 300, 600, 340);
  // Good bounds with elementValid 0 are still refused.
  invalid.block.elementValid = 0;
  invalid.poll();
  EXPECT_FALSE(invalid.raw().valid) << "elementValid 0";
}

TEST(SmartTargetWindow, AcceptanceClippingAndMonitorPixels) {
  struct Case {
    const char* what;
    float l, t, r, b;
    bool accepted;
    float ml, mt, mr, mb;
  };
  // A window needs at least 80 x 60 after clipping to the output, gets no margin and keeps
  // fractional edges, unlike an element. Bounds reaching exactly a million px out are still taken.
  const Case cases[] = {
      {"exactly 80 x 60", 200, 100, 280, 160, true, 100, 50, 180, 110},
      {"79.9 wide", 200, 100, 279.9f, 160, false, 0, 0, 0, 0},
      {"59.9 high", 200, 100, 280, 159.9f, false, 0, 0, 0, 0},
      {"fractions are kept", 200.25f, 100.5f, 900.75f, 700, true, 100.25f, 50.5f, 800.75f, 650},
      {"clipped to the output", -500, -500, 5000, 5000, true, 0, 0, 1920, 1080},
      {"80 px left on the output", 1940, 100, 2500, 300, true, 1840, 50, 1920, 250},
      {"79 px left on the output", 1941, 100, 2500, 300, false, 0, 0, 0, 0},
      {"a million px out is still a report", -1000000, -1000000, 1000000, 1000000, true, 0, 0, 1920, 1080},
      {"beyond a million px", -1000001, 0, 1000, 1000, false, 0, 0, 0, 0},
      {"NaN", 200, kNaN, 900, 700, false, 0, 0, 0, 0},
      {"-infinity", -kInf, 100, 900, 700, false, 0, 0, 0, 0},
      {"inverted", 900, 100, 200, 700, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.window(c.l, c.t, c.r, c.b);
    rig.poll();
    const AttentionRect& w = rig.state.smart.rawWindow;
    EXPECT_EQ(w.valid, c.accepted) << c.what;
    // The kind reads WindowContext whether or not the report was taken.
    EXPECT_EQ(w.kind, WindowContext) << c.what;
    if (c.accepted) expectRect(w, c.ml, c.mt, c.mr, c.mb, c.what);
  }
}

TEST(SmartTargetWindow, NewContextsResetTheProbeWakeTheViewAndLogLargeSizeChanges) {
  struct Step {
    const char* what;
    float dx, dy, dw;  // relative to the previous poll's window
    bool newContext;
  };
  // A new context needs a move of more than 90 px in x or y, or a width change of more than 100
  // px, against the previous poll's window. Two creeps of 50 px each stay one context, since each
  // is compared with the window just before it.
  const Step steps[] = {
      {"first window", 0, 0, 0, true},
      {"moved 90 px", 90, 0, 0, false},
      {"moved 90.5 px in x", 90.5f, 0, 0, true},
      {"moved 90.5 px in y", 0, 90.5f, 0, true},
      {"grown by 100 px", -50, 0, 100, false},
      {"grown by 101 px", -50.5f, 0, 101, true},
      {"creeps 50 px", 50, 0, 0, false},
      {"creeps 50 px again", 50, 0, 0, false},
  };
  Rig rig;
  float l = 300, t = 200, r = 1100, b = 800;
  for (const Step& s : steps) {
    l += s.dx;
    r += s.dx + s.dw;
    t += s.dy;
    b += s.dy;
    // These are set before every poll so each step shows its own effect: a new context clears the
    // baseline, stamps the change time with the poll's time and reports the wake.
    rig.state.motion.baselineValid = true;
    rig.state.motion.contentChangedAt = 1;
    rig.state.sleep.sleeping = true;
    wakes.clear();
    rig.window(l, t, r, b);
    rig.poll();
    EXPECT_EQ(!rig.state.motion.baselineValid, s.newContext) << s.what;
    EXPECT_EQ(rig.state.motion.contentChangedAt == rig.now, s.newContext) << s.what;
    EXPECT_EQ(wakes.size(), s.newContext ? 1u : 0u) << s.what;
  }
  // Only changes of more than 20 px against the last logged size are named.
  EXPECT_EQ(windowLines(), (std::vector<std::string>{"WINDOW context 800x600", "WINDOW context 1001x600"}));

  // A poll without a snapshot drops the window: the same window then counts
  // as new again, but is not logged while its size stays close.
  rig.block.sequence = 0;
  // With sequence 0 the poll reads no snapshot, which drops the raw window.
  rig.poll();
  EXPECT_FALSE(rig.state.smart.rawWindow.valid);
  rig.state.motion.baselineValid = true;
  rig.window(l, t, r, b);
  rig.poll();
  EXPECT_FALSE(rig.state.motion.baselineValid);
  EXPECT_EQ(windowLines().size(), 2u);
}

// The tick wakes the view for a new window context by this rule.
TEST(SmartTargetWindow, ANewWindowContextWakesOnlyASleepingOrFadingView) {
  struct Case {
    bool sleeping;
    float sleepBlend, deepBlend;
    bool wakes;
  };
  // A new window context wakes a view that is asleep or whose sleep blend is above 0.01, 0.01
  // itself not counting; a deep blend of 0.02 wakes as well.
  const Case cases[] = {{false, 0, 0, false}, {true, 0, 0, true}, {false, 0.01f, 0, false},
                        {false, 0.011f, 0, true}, {false, 0, 0.02f, true}};
  for (const Case& c : cases) {
    Rig rig;
    rig.state.sleep.sleeping = c.sleeping;
    rig.state.sleep.sleepBlend = c.sleepBlend;
    rig.state.sleep.deepBlend = c.deepBlend;
    rig.window(300, 200, 1100, 800);
    rig.poll();
    ASSERT_EQ(wakes.size(), 1u) << "a first window is a new context";
    EXPECT_EQ(wakeTriggerApplies(rig.state.sleep), c.wakes) << c.sleepBlend << " " << c.deepBlend;
  }
}

TEST(SmartTargetElement, GhostsAreLeftOnChangesAndLossButNotForTheFallback) {
  struct Case {
    const char* what;
    float shiftX, shiftY;
    bool lose;
    size_t ghosts;
  };
  // The element changes when its centre moves 28 px or more in either axis; losing it counts as a
  // change too.
  const Case cases[] = {
      {"shift of 27 px", 27, 0, false, 0},
      {"shift of 28 px in x", 28, 0, false, 1},
      {"shift of 28 px in y", 0, 28, false, 1},
      {"element lost", 0, 0, true, 1},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.element(1, 500, 300, 600, 340);
    rig.poll();
    ASSERT_TRUE(rig.state.ghosts.empty()) << "the fallback box leaves no ghost";
    if (c.lose) {
      rig.noElement();
    } else {
      rig.element(1, 500 + c.shiftX, 300 + c.shiftY, 600 + c.shiftX, 340 + c.shiftY);
    }
    rig.poll();
    ASSERT_EQ(rig.state.ghosts.size(), c.ghosts) << c.what;
    if (c.ghosts) {
      // The ghost keeps the old element's rectangle at full strength for the residual time from
      // the settings.
      expectRect(rig.state.ghosts[0].rect, 396, 246, 504, 294, c.what);
      EXPECT_EQ(rig.state.ghosts[0].durationMs, rig.settings.residualMs) << c.what;
      EXPECT_FLOAT_EQ(rig.state.ghosts[0].strength, 1.0f) << c.what;
    }
  }
}

TEST(SmartTargetElement, KindChangesAndTheFallbackAreLoggedOnce) {
  Rig rig;
  rig.element(1, 500, 300, 600, 340);
  rig.poll();
  // A move to a new place with the same kind and size logs nothing.
  rig.element(1, 900, 300, 1000, 340);
  rig.poll();
  rig.element(3, 900, 300, 1000, 340);
  rig.poll();
  rig.noElement();
  rig.poll();
  // A second poll with no element does not repeat the fallback line.
  rig.poll();
  rig.element(3, 900, 300, 1000, 340);
  rig.poll();
  // Sizes include the margin: 100 x 40 grows to 108 x 48 for kind 1 and 114 x 54 for kind 3.
  // Returning to kind 3 after the fallback is logged again.
  const std::vector<std::string> want = {"SMART target kind=1 108x48", "SMART target kind=3 114x54",
                                         "SMART target fallback mouse", "SMART target kind=3 114x54"};
  EXPECT_EQ(logged, want);
}

TEST(SmartTargetElement, AFarJumpCutsAHighBlendBeforeSmoothing) {
  struct Case {
    float blend;
    float jump;  // centre distance from the smoothed target
    float expected;
  };
  // After the cut the tick's smoothing moves 28 % of the way to 1.
  const Case cases[] = {{0.9f, 700, 0.378f + (1 - 0.378f) * 0.28f},
                        {0.5f, 700, 0.5f + 0.5f * 0.28f},
                        {0.9f, 600, 0.9f + 0.1f * 0.28f}};
  for (const Case& c : cases) {
    Rig rig;
    rig.state.smart.target = AttentionRect{0, 0, 100, 40, ElementKind1, true};
    rig.state.smart.targetBlend = c.blend;
    // The new element's centre in monitor pixels is (50 + jump, 20).
    const float cx = 50 + c.jump + 100;
    // The element's screen rect is shifted by the output's (100, 50) and shrunk by kind 1's 4 px
    // margin, so the stored target is 100 x 40.
    rig.element(1, cx - 50 + 4, 50 + 20 - 20 + 4, cx + 50 - 4, 50 + 20 + 20 - 4);
    rig.poll();
    ASSERT_TRUE(rig.raw().valid);
    EXPECT_NEAR(rig.state.smart.targetBlend, c.expected, 1e-5) << c.blend << " " << c.jump;
  }
}

TEST(SmartTargetPolling, PollsOnlyWithFocusAndMoreThan44MsApart) {
  Rig rig;
  rig.element(1, 500, 300, 600, 340);
  rig.link.lastPollAt = 0;
  updateSmartTarget(rig.state, rig.link, rig.output, rig.settings, rig.now, 16);
  // lastPollAt 0 counts as never polled, so the first call polls whatever the time.
  EXPECT_TRUE(rig.raw().valid) << "lastPollAt 0 always polls";
  EXPECT_EQ(rig.link.lastPollAt, rig.now);

  rig.noElement();
  // The element is gone from the block, but 44 ms after the last poll nothing is read, so the old
  // target stays valid.
  updateSmartTarget(rig.state, rig.link, rig.output, rig.settings, rig.now + 44, 16);
  EXPECT_TRUE(rig.raw().valid) << "44 ms later: no poll";
  updateSmartTarget(rig.state, rig.link, rig.output, rig.settings, rig.now + 45, 16);
  EXPECT_FALSE(rig.raw().valid) << "45 ms later: polled";

  rig.state.focusOn = false;
  rig.element(1, 500, 300, 600, 340);
  const uint64_t last = rig.link.lastPollAt;
  updateSmartTarget(rig.state, rig.link, rig.output, rig.settings, rig.now + 1000, 16);
  EXPECT_FALSE(rig.raw().valid) << "focus off: no poll";
  // Without focus no poll happens and lastPollAt keeps its value.
  EXPECT_EQ(rig.link.lastPollAt, last);
}

TEST(SmartTargetSmoothing, FractionsPerRateAndStep) {
  struct Case {
    float dt;
    float k;
  };
  // k is dt / 16, with dt 0 taken as 1. Each value moves the share 1 - rate^k of the way to its
  // goal: 0.72 for the target blend, 0.79 for the target rect, 0.8 and 0.84 for the window blend
  // and rect. At dt 32 the target blend goes from 0.5 to 0.5 + 0.5 * (1 - 0.5184), about 0.741.
  const Case cases[] = {{0, 1}, {16, 1}, {32, 2}, {100, 6.25f}};
  for (const Case& c : cases) {
    Rig rig;
    rig.state.smart.targetBlend = 0.5f;
    rig.state.smart.windowBlend = 0.5f;
    rig.state.smart.target = AttentionRect{0, 0, 100, 100, ElementKind1, true};
    rig.state.smart.window = AttentionRect{0, 0, 1000, 1000, WindowContext, true};
    rig.element(2, 200, 150, 400, 350);  // monitor (91, 91, 309, 309) with its margin
    rig.window(100, 50, 1200, 1050);     // monitor (0, 0, 1100, 1000)
    rig.poll(c.dt);
    auto frac = [&](float rate) { return 1.0f - std::pow(rate, c.k); };
    EXPECT_NEAR(rig.state.smart.targetBlend, 0.5f + 0.5f * frac(0.72f), 1e-5) << c.dt;
    EXPECT_NEAR(rig.state.smart.target.right, 100 + 209 * frac(0.79f), 1e-3) << c.dt;
    EXPECT_NEAR(rig.state.smart.target.left, 91 * frac(0.79f), 1e-3) << c.dt;
    EXPECT_NEAR(rig.state.smart.windowBlend, 0.5f + 0.5f * frac(0.8f), 1e-5) << c.dt;
    EXPECT_NEAR(rig.state.smart.window.right, 1000 + 100 * frac(0.84f), 1e-3) << c.dt;

    // Falling: the window blend drops by 3.5 % of the way per 16 ms.
    rig.state.focusOn = false;
    const float before = rig.state.smart.windowBlend;
    // One millisecond later, with focus off, there is no poll; the window blend only falls,
    // keeping 0.965^k of its value.
    updateSmartTarget(rig.state, rig.link, rig.output, rig.settings, rig.now + 1, c.dt);
    EXPECT_NEAR(rig.state.smart.windowBlend, before * (1 - frac(0.965f)), 1e-5) << c.dt;
  }
}

TEST(SmartTargetSmoothing, ADegenerateTargetJumpsAndTheFallbackFollowsTheCursor) {
  Rig rig;
  rig.element(1, 500, 300, 600, 340);
  rig.poll();
  // A target that is still all zeros is replaced outright by the element, with no smoothing.
  expectRect(rig.state.smart.target, 396, 246, 504, 294, "the all-zero target jumps to the element");
  EXPECT_TRUE(rig.state.smart.target.valid);

  rig.noElement();
  rig.poll();
  // Between polls the goal is the box around this tick's cursor.
  rig.state.cursor.cursorPx = FloatPoint{1000, 1000};
  const float before = rig.state.smart.target.left;
  // No poll this tick; the fallback goal is rebuilt around the moved cursor, with left edge 992,
  // and the target moves 21 % of the way there.
  updateSmartTarget(rig.state, rig.link, rig.output, rig.settings, rig.now + 1, 16);
  EXPECT_NEAR(rig.state.smart.target.left, before + (992 - before) * 0.21f, 1e-3);
  EXPECT_FALSE(rig.state.smart.target.valid);
  EXPECT_EQ(rig.state.smart.target.kind, MouseFallback);

  // Without a window the smoothed window keeps its rectangle while fading.
  Rig fading;
  fading.window(300, 200, 1100, 800);
  fading.poll();
  const AttentionRect kept = fading.state.smart.window;
  // windowValid 0 with a bumped sequence reports no window while the block stays published.
  fading.block.windowValid = 0;
  ++fading.block.sequence;
  fading.poll();
  expectRect(fading.state.smart.window, kept.left, kept.top, kept.right, kept.bottom, "window kept");
  EXPECT_TRUE(fading.state.smart.window.valid);
}

TEST(SameTarget, StrictLimitsAndNaN) {
  const AttentionRect a{100, 100, 200, 150, ElementKind1, true};
  struct Case {
    const char* what;
    AttentionRect b;
    bool same;
  };
  // Two targets are the same only when both are valid, of the same kind and finite, their centres
  // are less than 28 px apart in each axis and their width and height differ by less than 42 px.
  const Case cases[] = {
      {"identical", a, true},
      {"centre 27.9 px right", {127.9f, 100, 227.9f, 150, ElementKind1, true}, true},
      {"centre 28 px right", {128, 100, 228, 150, ElementKind1, true}, false},
      {"centre 28 px down", {100, 128, 200, 178, ElementKind1, true}, false},
      {"41 px wider", {79.5f, 100, 220.5f, 150, ElementKind1, true}, true},
      {"42 px wider", {79, 100, 221, 150, ElementKind1, true}, false},
      {"42 px higher", {100, 104, 200, 196, ElementKind1, true}, false},
      {"other kind", {100, 100, 200, 150, ElementKind2, true}, false},
      {"not valid", {100, 100, 200, 150, ElementKind1, false}, false},
      {"NaN", {kNaN, 100, 200, 150, ElementKind1, true}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isSameTarget(a, c.b), c.same) << c.what;
    // Both orders are checked, so the result must not depend on which rectangle comes first.
    EXPECT_EQ(isSameTarget(c.b, a), c.same) << c.what;
  }
}
