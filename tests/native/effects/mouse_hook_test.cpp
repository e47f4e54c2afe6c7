// Click memory as tables of mouse events against the process-wide records:
// clicks, double clicks, drags, the gate, the fast timer and screenshot mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mouse_hook.h"
#include "effects/click_memory.h"
#include "effects/dwell.h"
#include "effects/residuals.h"
#include "effects/smart_target.h"
#include "fake_platform.h"

namespace {

// Kind names the four mouse messages the tables use, and message() maps each to the hook's
// constant.
enum Kind { Move, Down, Up, RightUp };

struct Event {
  Kind kind;
  int32_t x, y;
  uint64_t after = 0;  // ms since the previous event
};

// Every kind other than Move, Down and Up, which here means RightUp, maps to the right-button
// release.
uint32_t message(Kind k) {
  switch (k) {
    case Move:
      return MouseMoveMessage;
    case Down:
      return LeftButtonDownMessage;
    case Up:
      return LeftButtonUpMessage;
    default:
      return RightButtonUpMessage;
  }
}

// Advances the fake clock by each event's delay before handing the event to the hook. Returns the
// outcomes in event order.
std::vector<MouseHookOutcome> feed(const std::vector<Event>& events) {
  std::vector<MouseHookOutcome> out;
  for (const Event& e : events) {
    fake.now += e.after;
    // Every test uses these double-click rules, and the double-click table probes them at their
    // edges.
    out.push_back(handleMouseEvent(message(e.kind), IntPoint{e.x, e.y}, DoubleClickRules{500, 4, 4}));
  }
  return out;
}

// A click at (x, y) after ms.
std::vector<Event> click(int32_t x, int32_t y, uint64_t after = 100) { return {{Down, x, y, after}, {Up, x, y, 30}}; }

// Concatenates event lists in order, so clicks and drags can be chained.
std::vector<Event> join(std::initializer_list<std::vector<Event>> parts) {
  std::vector<Event> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class ClickMemory : public ::testing::Test {
 protected:
  // Focus is on, and the output origin is (100, 50), so monitor pixels are screen pixels minus
  // (100, 50).
  void SetUp() override {
    resetWorld();
    effectState.focusOn = true;
    gpuPipeline.outputRect = OutputRect{100, 50, 1920, 1080};
    // A shown window context, as the smart target leaves it.
    effectState.smart.window = AttentionRect{10, 20, 810, 620, WindowContext, true};
    effectState.smart.windowBlend = 0.5f;
  }
  // rfind(prefix, 0) == 0 matches only lines that start with prefix.
  int lines(const std::string& prefix) {
    int n = 0;
    for (const std::string& l : fake.log) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
};

}  // namespace

TEST_F(ClickMemory, ElevenPixelsIsAClickAndTwelveADrag) {
  struct Case {
    int32_t dx, dy;
    bool click;
  };
  // A release within 11 px on each axis is a click, and 12 on either axis is a drag. The last row
  // puts the release at INT32_MAX, so the difference is taken without overflow.
  const Case cases[] = {{0, 0, true},  {11, 11, true},  {-11, -11, true}, {12, 0, false},
                        {0, 12, false}, {-12, 3, false}, {2147483647 - 600, 0, false}};
  for (const Case& c : cases) {
    SetUp();
    feed({{Down, 600, 400}, {Up, 600 + c.dx, 400 + c.dy, 30}});
    EXPECT_EQ(lines("CLICK residual"), c.click ? 1 : 0) << c.dx << "," << c.dy;
    // A click stores its time, so lastClickAt stays 0 only for a drag.
    EXPECT_EQ(effectState.clicks.lastClickAt != 0, c.click) << c.dx << "," << c.dy;
    EXPECT_FALSE(effectState.clicks.buttonDown);
  }
}

TEST_F(ClickMemory, AClickLeavesAGhostOfAnElementTargetOrAPointAtTheRelease) {
  // The release at (600, 400) becomes (500, 350) in monitor pixels once the output origin is
  // subtracted.
  feed(click(600, 400));
  ASSERT_EQ(fake.log, (std::vector<std::string>{"CLICK residual point duration=6500 ms"}));
  ASSERT_EQ(effectState.trailPoints.size(), 1u);
  EXPECT_EQ(effectState.trailPoints[0].x, 500.0f) << "monitor pixels";
  EXPECT_EQ(effectState.trailPoints[0].y, 350.0f);
  EXPECT_EQ(effectState.trailPoints[0].durationMs, 6500u);
  EXPECT_FLOAT_EQ(effectState.trailPoints[0].strength, 1.12f);

  SetUp();
  // A 100 × 40 element target leaves a ghost of the target instead of a trail point.
  effectState.smart.target = AttentionRect{300, 300, 400, 340, ElementKind2, true};
  feed(click(600, 400));
  EXPECT_EQ(fake.log, (std::vector<std::string>{"CLICK residual semantic kind=2 duration=6500 ms"}));
  ASSERT_EQ(effectState.ghosts.size(), 1u);
  EXPECT_EQ(effectState.ghosts[0].rect.left, 300.0f);
  EXPECT_TRUE(effectState.trailPoints.empty());

  // A target too small for a ghost is still logged.
  SetUp();
  effectState.smart.target = AttentionRect{300, 300, 305, 340, ElementKind1, true};
  feed(click(600, 400));
  EXPECT_EQ(lines("CLICK residual semantic kind=1"), 1);
  EXPECT_TRUE(effectState.ghosts.empty());
}

TEST_F(ClickMemory, DoubleClicksHoldTheWindowAndPairsAreOpenedAndClosed) {
  struct Case {
    const char* what;
    std::vector<Event> events;
    float windowBlend;
    int singles;
    int doubles;
  };
  // Times run from release to release. With the default 100 ms, the second Down comes 440 ms after
  // the first Up, and its Up 30 ms later, so 470 ms apart. A delay of 471 gives 501 ms. 65536² is
  // 2^32, which wraps to 0 in 32 bits.
  const std::vector<Case> cases = {
      {"double click", join({click(600, 400), click(600, 400)}), 0.5f, 1, 1},
      {"three clicks: the third is single", join({click(600, 400), click(601, 400), click(600, 401)}), 0.5f, 2, 1},
      {"four clicks: two pairs", join({click(600, 400), click(600, 400), click(600, 400), click(600, 400)}), 0.5f, 2,
       2},
      {"blend 0.15 is too weak", join({click(600, 400), click(600, 400)}), 0.15f, 2, 0},
      {"470 ms apart is within 500", join({click(600, 400), click(600, 400, 440)}), 0.5f, 1, 1},
      {"501 ms apart", join({click(600, 400), click(600, 400, 471)}), 0.5f, 2, 0},
      {"4, 4 px apart (32 = 4^2 + 4^2)", join({click(600, 400), click(604, 404)}), 0.5f, 1, 1},
      {"5, 3 px apart (34)", join({click(600, 400), click(605, 403)}), 0.5f, 2, 0},
      {"65536 px apart: a square that wraps in 32 bits", join({click(600, 400), click(66136, 400)}), 0.5f, 2, 0},
      {"a drag closes the pair", join({click(600, 400), {{Down, 600, 400, 50}, {Up, 700, 400, 30}}, click(600, 400)}),
       0.5f, 2, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    effectState.smart.windowBlend = c.windowBlend;
    feed(c.events);
    EXPECT_EQ(lines("CLICK residual point"), c.singles) << c.what;
    EXPECT_EQ(lines("DOUBLECLICK priority window 800x600 duration=9500 ms"), c.doubles) << c.what;
    // Only a double click sets the window hold.
    EXPECT_EQ(effectState.clicks.windowHold.rect.valid, c.doubles > 0) << c.what;
  }
}

// The window is the fixture's 10..810 by 20..620, which is 800 × 600 as logged.
TEST_F(ClickMemory, TheWindowHoldCopiesTheSmoothedWindow) {
  feed(join({click(600, 400), click(600, 400)}));
  const GhostRect& hold = effectState.clicks.windowHold;
  EXPECT_EQ(hold.rect.left, 10.0f);
  EXPECT_EQ(hold.rect.bottom, 620.0f);
  EXPECT_EQ(hold.rect.kind, WindowHold);
  EXPECT_EQ(hold.startTick, fake.now);
  EXPECT_EQ(hold.durationMs, 9500u);
  EXPECT_FLOAT_EQ(hold.strength, 1.0f);
  // A pair resets lastClickAt to 0, so the next click starts a new pair, as the three- and
  // four-click cases show.
  EXPECT_EQ(effectState.clicks.lastClickAt, 0u);
  EXPECT_EQ(effectState.trailPoints.size(), 1u) << "the second click of a pair leaves no residual";
}

TEST_F(ClickMemory, DragsLeaveAPendingSelectionGrownAndClampedToTheOutput) {
  struct Case {
    const char* what;
    IntPoint down, up;
    bool pending;
    float l, t, r, b;
  };
  // Ends are converted to monitor pixels and must overlap the 1920 × 1080 output before growing.
  // The rect then grows by 8 and is clamped. Example: (600, 400)–(700, 450) becomes (500,
  // 350)–(600, 400), then 492, 342, 608, 408. A drag from -500 to 99 ends at -1, left of the
  // output, so it is dropped even though growing would reach 7. A drag from 2020 starts at 1920,
  // past the last column.
  const Case cases[] = {
      {"inside, grown by 8", {600, 400}, {700, 450}, true, 492, 342, 608, 408},
      {"right to left", {700, 450}, {600, 400}, true, 492, 342, 608, 408},
      {"across the top-left corner", {50, 20}, {150, 90}, true, 0, 0, 58, 48},
      {"across the bottom-right corner", {2000, 1100}, {2100, 1200}, true, 1892, 1042, 1920, 1080},
      {"far outside", {5000, 3000}, {5100, 3100}, false, 0, 0, 0, 0},
      {"on the monitor to the left", {-500, 400}, {99, 500}, false, 0, 0, 0, 0},
      {"just beyond the right edge", {2020, 400}, {2100, 500}, false, 0, 0, 0, 0},
      {"ending on the first column", {-500, 400}, {100, 500}, true, 0, 342, 8, 458},
      {"a thin strip at the left edge", {-500, 400}, {110, 500}, true, 0, 342, 18, 458},
      {"one line of text", {600, 400}, {900, 400}, true, 492, 342, 808, 358},
  };
  // Each drag takes 200 ms and moves more than 11 px, so no click is logged.
  for (const Case& c : cases) {
    SetUp();
    feed({{Down, c.down.x, c.down.y}, {Up, c.up.x, c.up.y, 200}});
    const SelectionState& sel = effectState.selection;
    EXPECT_EQ(sel.pending, c.pending) << c.what;
    EXPECT_EQ(lines("SELECTION pending exact/visual text highlight"), c.pending ? 1 : 0) << c.what;
    EXPECT_EQ(lines("CLICK"), 0) << c.what;
    EXPECT_EQ(sel.dragStartPos, c.down) << c.what;
    if (!c.pending) continue;
    EXPECT_EQ(sel.dragRect.left, c.l) << c.what;
    EXPECT_EQ(sel.dragRect.top, c.t) << c.what;
    EXPECT_EQ(sel.dragRect.right, c.r) << c.what;
    EXPECT_EQ(sel.dragRect.bottom, c.b) << c.what;
    EXPECT_EQ(sel.dragRect.kind, TextSelection);
    EXPECT_TRUE(sel.dragRect.valid);
    EXPECT_EQ(sel.dragEndPos, c.up) << c.what;
    EXPECT_EQ(sel.releasedAt, fake.now) << c.what;
  }
  // Before the first pipeline the output is empty: every drag is dropped.
  SetUp();
  gpuPipeline.outputRect = OutputRect{};
  feed({{Down, 600, 400}, {Up, 900, 700, 200}});
  EXPECT_FALSE(effectState.selection.pending);
}

// A press invalidates the old pre-frame and empties it, and asks the next frame for a fresh one.
TEST_F(ClickMemory, APressRequestsAFreshPreFrame) {
  effectState.selection.preFrameValid = true;
  effectState.selection.preFramePixels.assign(10, 7u);
  feed({{Down, 321, 123}});
  EXPECT_TRUE(effectState.clicks.buttonDown);
  EXPECT_EQ(effectState.clicks.downPos, (IntPoint{321, 123}));
  EXPECT_TRUE(effectState.selection.preFrameWanted);
  EXPECT_FALSE(effectState.selection.preFrameValid);
  EXPECT_TRUE(effectState.selection.preFramePixels.empty());
}

TEST_F(ClickMemory, FocusOffOrClickMemoryOffRecordsNothingAndForgetsThePress) {
  // Variants 0 and 1 switch off focus and click memory. Variant 2 shows that a press whose release
  // came while focus was off is forgotten, so a later stray release is no click.
  for (int variant = 0; variant < 3; ++variant) {
    SetUp();
    if (variant == 0) effectState.focusOn = false;
    if (variant == 1) settings.clickMemoryEnabled = false;
    if (variant == 2) {
      // Pressed while armed, released after focus went off.
      feed({{Down, 600, 400}});
      effectState.focusOn = false;
      feed({{Up, 600, 400, 30}});
      effectState.focusOn = true;
      // This release has no press recorded, so it adds no residual.
      feed({{Up, 600, 400, 30}});
    }
    feed(join({click(600, 400), {{Down, 600, 400, 50}, {Up, 900, 700, 30}}}));
    if (variant < 2) {
      EXPECT_TRUE(fake.log.empty()) << variant;
      EXPECT_TRUE(effectState.trailPoints.empty()) << variant;
      EXPECT_FALSE(effectState.selection.pending) << variant;
      EXPECT_FALSE(effectState.clicks.buttonDown) << variant;
    } else {
      EXPECT_EQ(lines("CLICK residual"), 1) << "only the later full click counts";
    }
  }
}

TEST_F(ClickMemory, MotionShortensTheTimerOnlyWhileAPipelineStands) {
  struct Case {
    bool focus;
    bool gpuReady;
    uint32_t interval;
    bool screenshot;
    bool shortened;
  };
  // A move shortens the timer to 7 ms only when focus is on, a pipeline is ready and the interval
  // is above 7. Screenshot mode does not prevent it.
  const Case cases[] = {
      {true, true, 14, false, true},  {true, true, 8, false, true},   {true, true, 7, false, false},
      {false, true, 14, false, false}, {true, false, 180, false, false}, {true, true, 14, true, true},
  };
  for (const Case& c : cases) {
    SetUp();
    effectState.focusOn = c.focus;
    gpuPipeline.gpuReady = c.gpuReady;
    appShell.timerIntervalMs = c.interval;
    appShell.screenshotMode = c.screenshot;
    feed({{Move, 10, 10}});
    // Shortening is read as a SetTimer call whose last value is 7.
    const bool set = !fake.setTimerCalls.empty() && fake.setTimerCalls.back() == 7;
    EXPECT_EQ(set, c.shortened) << c.focus << c.gpuReady << c.interval << c.screenshot;
  }
}

TEST_F(ClickMemory, ScreenshotModeRecordsNothingAndOnlyTheLongModeAsksToEnd) {
  struct Case {
    bool longMode;
    Kind kind;
    bool post;
  };
  // Only the long screenshot mode asks to end, and only on a left or right button release.
  const Case cases[] = {{true, Up, true},     {true, RightUp, true}, {true, Down, false},
                        {true, Move, false},  {false, Up, false},    {false, RightUp, false}};
  for (const Case& c : cases) {
    SetUp();
    appShell.screenshotMode = true;
    appShell.screenshotLong = c.longMode;
    // A press is recorded as held, so a release is one the click logic could otherwise have
    // finished.
    effectState.clicks.buttonDown = true;
    const auto out = feed({{c.kind, 600, 400}});
    EXPECT_EQ(out[0].postScreenshotEnd, c.post) << c.longMode << " " << c.kind;
    EXPECT_TRUE(fake.log.empty());
    EXPECT_TRUE(effectState.trailPoints.empty());
  }
}

// Without an overlay window, even a ready pipeline, a long interval and long screenshot mode cause
// no timer change and no end request, and no press is recorded.
TEST_F(ClickMemory, WithoutAnOverlayWindowEveryEventIsOnlyPassedOn) {
  appShell.overlayWindow = nullptr;
  gpuPipeline.gpuReady = true;
  appShell.timerIntervalMs = 14;
  appShell.screenshotMode = true;
  appShell.screenshotLong = true;
  const auto out = feed(join({{{Move, 1, 1}}, click(600, 400)}));
  for (const auto& o : out) EXPECT_FALSE(o.postScreenshotEnd);
  EXPECT_TRUE(fake.setTimerCalls.empty());
  EXPECT_FALSE(effectState.clicks.buttonDown);
}
