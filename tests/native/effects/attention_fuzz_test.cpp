// A long run of the real frame tick against a helper block that is rewritten
// with garbage before every tick, with random mouse events in between. The
// effect state and the compositor constants must stay finite, and every
// residual list in the constants must stay packed from slot 0 with no filled
// slot all zero: the shader skips a slot of weight 0, so a residual written
// as zeros would silently drop out of the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "app/mouse_hook.h"
#include "app/commands.h"
#include "effects/click_memory.h"
#include "effects/dwell.h"
#include "effects/residuals.h"
#include "effects/smart_target.h"
#include "effects/focus.h"
#include "effects/semantic_link.h"
#include "fake_platform.h"
#include "gpu/constants.h"

namespace {

using Rng = std::mt19937_64;

// Each draw returns one of three things. One time in four it is a pool edge value, one in four a
// random 32-bit pattern, and otherwise a plausible coordinate.
float nastyFloat(Rng& rng) {
  // The pool holds NaNs of both signs, infinities, the float extremes, the smallest subnormal,
  // signed zeros, and values past the int32 range such as 3e9 and 2147483648.
  static const float pool[] = {
      std::numeric_limits<float>::quiet_NaN(),
      -std::numeric_limits<float>::quiet_NaN(),
      std::numeric_limits<float>::infinity(),
      -std::numeric_limits<float>::infinity(),
      std::numeric_limits<float>::max(),
      -std::numeric_limits<float>::max(),
      std::numeric_limits<float>::denorm_min(),
      3e9f,
      -3e9f,
      1000000.0f,
      1000001.0f,
      -1000001.0f,
      2147483648.0f,
      0.0f,
      -0.0f,
      0.5f,
  };
  // pick 0 takes the pool and pick 1 takes raw bits. Picks 2 and 3 fall through to the uniform
  // range, so half the draws are plausible.
  const uint64_t pick = rng() % 4;
  if (pick == 0) return pool[rng() % (sizeof(pool) / sizeof(pool[0]))];
  if (pick == 1) {
    // Any bit pattern may come out as a NaN, an infinity or a subnormal. memcpy reinterprets the
    // bits without a pointer cast.
    uint32_t bits = static_cast<uint32_t>(rng());
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
  }
  // Mostly plausible desktop coordinates, so reports are also accepted.
  return std::uniform_real_distribution<float>(-2500.0f, 3000.0f)(rng);
}

void fillBlock(SemanticSharedBlock& b, Rng& rng) {
  // There are three outcomes. One in five, random bytes cover the whole block, active and sequence
  // included. One in five, the block is left alone. Three in five, it is reinitialised and filled
  // field by field.
  switch (rng() % 5) {
    case 0: {
      unsigned char* bytes = reinterpret_cast<unsigned char*>(&b);
      for (std::size_t i = 0; i < sizeof(b); ++i) bytes[i] = static_cast<unsigned char>(rng());
      return;
    }
    case 1:
      return;  // unchanged: the same sequence again
    default:
      break;
  }
  // The active flag is read before reinitialising and passed back, so the structured fill keeps
  // it.
  const uint32_t active = b.active;
  initialiseSemanticBlock(b, active != 0);
  // A sequence limited to 0 to 7 repeats and runs backwards often.
  b.sequence = static_cast<uint32_t>(rng() % 8);
  // Valid flags include the non-boolean 2, and kinds run from -3 to 5.
  b.elementValid = static_cast<uint32_t>(rng() % 3);
  b.elementKind = static_cast<int32_t>(rng() % 9) - 3;
  b.windowValid = static_cast<uint32_t>(rng() % 3);
  for (int i = 0; i < 4; ++i) {
    b.elementBounds[i] = nastyFloat(rng);
    b.windowBounds[i] = nastyFloat(rng);
  }
  // Sometimes a well-formed element and window, so the accepting paths run.
  if (rng() % 2) {
    // This builds an element of 5 to 400 by 5 to 200 px. Its window reaches 300 px past each side,
    // 200 above and 400 below.
    const float x = std::uniform_real_distribution<float>(-2000.0f, 2500.0f)(rng);
    const float y = std::uniform_real_distribution<float>(-100.0f, 1400.0f)(rng);
    const float w = std::uniform_real_distribution<float>(5.0f, 400.0f)(rng);
    const float h = std::uniform_real_distribution<float>(5.0f, 200.0f)(rng);
    const float e[4] = {x, y, x + w, y + h};
    const float win[4] = {x - 300, y - 200, x + w + 300, y + h + 400};
    std::memcpy(b.elementBounds, e, sizeof(e));
    std::memcpy(b.windowBounds, win, sizeof(win));
    b.elementKind = static_cast<int32_t>(1 + rng() % 3);
    b.elementValid = 1;
    b.windowValid = 1;
  }
  // Any int32 is used, negative or far past the slot array, while every selection rect gets nasty
  // floats.
  b.selectionCount = static_cast<int32_t>(rng());
  for (auto& r : b.selectionBounds) {
    for (float& v : r) v = nastyFloat(rng);
  }
}

int32_t coordinate(Rng& rng) {
  // One time in ten the value is within 2 of INT32_MIN, one in ten within 2 of INT32_MAX.
  // Otherwise it lies in -2200 to 2799, across both monitors and some way beyond.
  switch (rng() % 10) {
    case 0:
      return std::numeric_limits<int32_t>::min() + static_cast<int32_t>(rng() % 3);
    case 1:
      return std::numeric_limits<int32_t>::max() - static_cast<int32_t>(rng() % 3);
    default:
      return static_cast<int32_t>(rng() % 5000) - 2200;
  }
}

uint32_t mouseMessage(Rng& rng) {
  // The move message is listed twice, so it is drawn 2 times in 7.
  static const uint32_t messages[] = {MouseMoveMessage,    MouseMoveMessage, LeftButtonDownMessage,
                                      LeftButtonUpMessage, RightButtonUpMessage, 0x204, 0x20A};
  return messages[rng() % (sizeof(messages) / sizeof(messages[0]))];
}

bool finite(float v) { return std::isfinite(v); }
bool finite(const FloatPoint& p) { return finite(p.x) && finite(p.y); }
bool finite(const AttentionRect& r) { return finite(r.left) && finite(r.top) && finite(r.right) && finite(r.bottom); }

// Names the first float of the effect state that is not finite, or "".
std::string firstNonFinite(const EffectState& s) {
  // Fields are checked in a fixed order and the first hit returns, so a failure names the earliest
  // bad field.
  if (!finite(s.focusFade)) return "focusFade";
  for (const TrailPoint& p : s.trailPoints) {
    if (!finite(p.x) || !finite(p.y) || !finite(p.strength)) return "trail point";
  }
  for (const GhostRect& g : s.ghosts) {
    if (!finite(g.rect) || !finite(g.strength)) return "ghost";
  }
  for (const HeatPoint& h : s.scrubPoints) {
    if (!finite(h.x) || !finite(h.y) || !finite(h.heat)) return "heat point";
  }
  if (!finite(s.cursor.cursorPx)) return "cursorPx";
  if (!finite(s.dwell.element)) return "dwell element";
  const SmartTargetState& m = s.smart;
  if (!finite(m.rawTarget) || !finite(m.target) || !finite(m.targetBlend)) return "target";
  if (!finite(m.rawWindow) || !finite(m.window) || !finite(m.windowBlend)) return "window";
  if (!finite(s.clicks.windowHold.rect) || !finite(s.clicks.windowHold.strength)) return "window hold";
  if (!finite(s.selection.dragRect)) return "drag rect";
  for (const AttentionRect& r : s.selection.rects) {
    if (!finite(r)) return "selection rect";
  }
  const SleepState& z = s.sleep;
  for (float v : {z.sleepBlend, z.deepBlend, z.sleepAtWake, z.deepAtWake, z.wakeProgress, z.wakeEnergy}) {
    if (!finite(v)) return "sleep";
  }
  if (!finite(z.energyLastDelta)) return "sleep energy";
  return "";
}

// The comparisons are exact: -0.0f counts as zero, and a NaN never does.
bool zero(const Float4& f) { return f.x == 0.0f && f.y == 0.0f && f.z == 0.0f && f.w == 0.0f; }

// The list is filled in slots [0, n) and empty after.
std::string packedFailure(const char* what, const Float4* slots, std::size_t capacity, std::size_t n) {
  // Every slot up to capacity is scanned. With capacity 8 and n 3, slots 0 to 2 must each have a
  // nonzero component and slots 3 to 7 must be all zero.
  for (std::size_t k = 0; k < capacity; ++k) {
    if (k < n && zero(slots[k])) return std::string(what) + " slot " + std::to_string(k) + " filled but all zero";
    if (k >= n && !zero(slots[k])) return std::string(what) + " slot " + std::to_string(k) + " beyond the list";
  }
  return "";
}

std::string constantsFailure(const CompositorConstants& c, const EffectState& s) {
  // The struct is read as a plain run of sizeof(c) / sizeof(float) floats.
  const float* all = reinterpret_cast<const float*>(&c);
  for (std::size_t i = 0; i < sizeof(c) / sizeof(float); ++i) {
    if (!std::isfinite(all[i])) return "constant float " + std::to_string(i) + " not finite";
  }
  // Expected fill counts are the state's list sizes clamped to the slot count, so an overlong list
  // must fill every slot.
  const std::size_t trails = std::min(s.trailPoints.size(), ConstTrailSlots);
  const std::size_t ghosts = std::min(s.ghosts.size(), ConstGhostSlots);
  const std::size_t heat = std::min(s.scrubPoints.size(), ConstHeatSlots);
  // The selection count comes back from the constants themselves. Only its packing is checked, not
  // its agreement with the state.
  const auto selections = static_cast<std::size_t>(c.selectionMeta.y);
  // The first failing list wins, and later lists are skipped once f is non-empty.
  std::string f = packedFailure("trails", c.trails, ConstTrailSlots, trails);
  if (f.empty()) f = packedFailure("ghostRects", c.ghostRects, ConstGhostSlots, ghosts);
  if (f.empty()) f = packedFailure("ghostMeta", c.ghostMeta, ConstGhostSlots, ghosts);
  if (f.empty()) f = packedFailure("heatPoints", c.heatPoints, ConstHeatSlots, heat);
  if (f.empty()) f = packedFailure("selectionRects", c.selectionRects, ConstSelectionSlots, selections);
  return f;
}

}  // namespace

TEST(AttentionFuzz, GarbageFromTheHelperAndRandomMouseEventsKeepEverythingFiniteAndPacked) {
  // This clears the fake platform and the shared globals before the long run.
  resetWorld();
  fake.monitors = {OutputRect{-1920, 0, 1920, 1080}, OutputRect{0, 0, 2560, 1440}};
  SemanticSharedBlock block{};
  initialiseSemanticBlock(block, false);
  semanticLink = SemanticLink{};
  // The link points at this local block. It is reset on the last line, so later tests never see
  // the pointer.
  semanticLink.block = &block;

  // A fixed seed makes a failing tick reproducible.
  Rng rng(20261216);
  fake.cursor = IntPoint{200, 200};
  // Focus starts on, so polling and the dwell run from the first tick.
  toggleFocus();
  int polled = 0;
  int accepted = 0;
  int clicks = 0;
  const int ticks = 40000;
  for (int i = 0; i < ticks; ++i) {
    // Settings are redrawn 10 times in the run. residualMs and dwellThresholdMs fall in 300 to
    // 10000, dwellResidualMs in 1000 to 60000, and the click residuals in 300 to 60000.
    if (i % 4000 == 0) {
      // Settings anywhere in their stored ranges.
      settings.residualMs = static_cast<uint32_t>(300 + rng() % 9701);
      settings.dwellThresholdMs = static_cast<uint32_t>(300 + rng() % 9701);
      settings.dwellResidualMs = static_cast<uint32_t>(1000 + rng() % 59001);
      settings.clickResidualMs = static_cast<uint32_t>(300 + rng() % 59701);
      settings.windowDoubleClickResidualMs = static_cast<uint32_t>(300 + rng() % 59701);
      // Each feature is enabled three times in four.
      settings.dwellEnabled = rng() % 4 != 0;
      settings.clickMemoryEnabled = rng() % 4 != 0;
    }
    // Focus toggles about once per 700 ticks, and screenshot mode about once per 400.
    if (rng() % 700 == 0) toggleFocus();
    if (rng() % 400 == 0) appShell.screenshotMode = !appShell.screenshotMode;

    fillBlock(block, rng);
    // A step of 0 repeats the previous tick's time, and 5000 is a long jump.
    static const uint64_t steps[] = {0, 1, 7, 16, 44, 45, 100, 250, 5000};
    fake.now += steps[rng() % (sizeof(steps) / sizeof(steps[0]))];
    if (rng() % 3 == 0) fake.cursor = IntPoint{coordinate(rng), coordinate(rng)};

    // A tick counts as a poll when it moves lastPollAt.
    const uint64_t lastPoll = semanticLink.lastPollAt;
    frameTick();
    if (semanticLink.lastPollAt != lastPoll) ++polled;
    if (effectState.smart.rawTarget.valid) ++accepted;

    const std::string state = firstNonFinite(effectState);
    ASSERT_EQ(state, "") << "tick " << i;
    CompositorConstants constants;
    // The constants are built after every tick from the state just checked.
    buildCompositorConstants(effectState, settings, gpuPipeline.outputRect, fake.now, 0.5f, constants);
    const std::string packing = constantsFailure(constants, effectState);
    ASSERT_EQ(packing, "") << "tick " << i;

    // Between ticks the hook sees random events; its clock may run on.
    const uint64_t events = rng() % 5;
    for (uint64_t e = 0; e < events; ++e) {
      fake.now += rng() % 300;
      const uint32_t message = mouseMessage(rng);
      const IntPoint pt = rng() % 2 ? fake.cursor : IntPoint{coordinate(rng), coordinate(rng)};
      // The double-click time is 0 to 1999, and both sizes run from -100 to 69899, so negative and
      // huge rules occur.
      const DoubleClickRules rules{static_cast<uint32_t>(rng() % 2000), static_cast<int32_t>(rng() % 70000) - 100,
                                   static_cast<int32_t>(rng() % 70000) - 100};
      handleMouseEvent(message, pt, rules);
      if (message == LeftButtonUpMessage) ++clicks;
    }
    // This is checked again because the hook changes the state between frames.
    ASSERT_EQ(firstNonFinite(effectState), "") << "after the mouse events of tick " << i;
  }
  // The run must have reached the interesting paths, not idled through them.
  EXPECT_GT(polled, ticks / 20);
  EXPECT_GT(accepted, ticks / 50);
  EXPECT_GT(clicks, ticks / 5);
  semanticLink = SemanticLink{};
}
