/*
 * Turns left-button events into click memory, with rememberMouseEvent as the only entry. A press
 * records where it happened and asks for a fresh pre-frame. The matching release counts as a click
 * or a drag, depending on how far it moved from the press. A click either pairs with the previous
 * one into a double click, which holds the smoothed window context, or leaves a residual and
 * becomes the click the next may pair with. A drag breaks any pair and may store a grown rectangle
 * as a pending text selection.
 */
#include "effects/click_memory.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "base/log.h"
#include "effects/residuals.h"

namespace {

constexpr int64_t ClickSlopPx = 12;  // 12 px in x or y makes a drag
// Each edge of the drag's span moves out by this much before clamping to the output: a drag from x
// 100 to 300 covers 92 to 308.
constexpr float DragGrowPx = 8.0f;
// Both sides of the grown rectangle must reach this or no selection is recorded; a drag with no
// height still grows from 0 to 16 px unless an output edge trims it.
constexpr float DragMinimumPx = 8.0f;

int64_t magnitude(int64_t v) { return v < 0 ? -v : v; }

// A release pairs only within rules.timeMs ms of the last click and with squaredDistance at most
// cx*cx + cy*cy (32 with the defaults 4 and 4), and only while the smoothed window context is
// valid and blended past 0.15; lastClickAt 0 never pairs.
bool isDoubleClick(const EffectState& state, IntPoint up, uint64_t now, const DoubleClickRules& rules) {
  const ClickState& c = state.clicks;
  if (c.lastClickAt == 0 || now - c.lastClickAt > rules.timeMs) return false;
  const int64_t cx = rules.cx;
  const int64_t cy = rules.cy;
  if (squaredDistance(up, c.lastClickPos) > static_cast<uint64_t>(cx * cx + cy * cy)) return false;
  return state.smart.window.valid && state.smart.windowBlend > 0.15f;
}

// Copies the smoothed window context into the window hold at full strength for
// windowDoubleClickResidualMs; expireResiduals marks it invalid once that time has passed.
void holdWindow(EffectState& state, const Settings& s, uint64_t now) {
  ClickState& c = state.clicks;
  const AttentionRect& w = state.smart.window;
  c.windowHold.rect = AttentionRect{w.left, w.top, w.right, w.bottom, WindowHold, true};
  c.windowHold.startTick = now;
  c.windowHold.durationMs = s.windowDoubleClickResidualMs;
  c.windowHold.strength = 1.0f;
  char line[128] = {};
  std::snprintf(line, sizeof(line), "DOUBLECLICK priority window %.0fx%.0f duration=%" PRIu32 " ms",
                static_cast<double>(w.right - w.left), static_cast<double>(w.bottom - w.top),
                s.windowDoubleClickResidualMs);
  writeLog(line);
  // A third click starts a new pair.
  c.lastClickAt = 0;
}

// A valid target of kind 1 or more leaves a ghost of its rectangle, else the release point in
// monitor pixels leaves a trail point; either way this click becomes the one the next release may
// pair with.
void singleClick(EffectState& state, const Settings& s, const OutputRect& out, IntPoint up, uint64_t now) {
  const AttentionRect& target = state.smart.target;
  char line[96] = {};
  if (target.valid && target.kind >= 1) {
    pushGhostRect(state, s, target, now, s.clickResidualMs, 1.12f);
    std::snprintf(line, sizeof(line), "CLICK residual semantic kind=%d duration=%" PRIu32 " ms",
                  static_cast<int>(target.kind), s.clickResidualMs);
  } else {
    const FloatPoint at = monitorPixels(up, IntPoint{out.left, out.top});
    pushTrailPoint(state, at.x, at.y, now, s.clickResidualMs, 1.12f);
    std::snprintf(line, sizeof(line), "CLICK residual point duration=%" PRIu32 " ms", s.clickResidualMs);
  }
  writeLog(line);
  state.clicks.lastClickAt = now;
  state.clicks.lastClickPos = up;
}

// The span of the drag misses the covered output altogether (a drag on
// another monitor). Clamping alone would turn it into an 8 px corner of this
// one.
bool whollyOutside(const OutputRect& out, IntPoint down, IntPoint up) {
  const int64_t left = static_cast<int64_t>(std::min(down.x, up.x)) - out.left;
  const int64_t right = static_cast<int64_t>(std::max(down.x, up.x)) - out.left;
  const int64_t top = static_cast<int64_t>(std::min(down.y, up.y)) - out.top;
  const int64_t bottom = static_cast<int64_t>(std::max(down.y, up.y)) - out.top;
  // Example: an output at left 1920, 1920 wide, and a drag from x 100 to 400 give right = 400 -
  // 1920 = -1520, so the drag lies outside.
  return right < 0 || left >= out.width || bottom < 0 || top >= out.height;
}

void drag(EffectState& state, const OutputRect& out, IntPoint down, IntPoint up, uint64_t now) {
  // Cleared first, so any drag, even one on another output, ends a pending pair.
  state.clicks.lastClickAt = 0;
  if (whollyOutside(out, down, up)) return;
  const float width = static_cast<float>(out.width);
  const float height = static_cast<float>(out.height);
  const float maxX = std::max(width, 1.0f);
  const float maxY = std::max(height, 1.0f);
  auto span = [](int32_t a, int32_t b, int32_t origin, float limit, float& lo, float& hi) {
    lo = std::clamp(static_cast<float>(static_cast<int64_t>(std::min(a, b)) - origin), 0.0f, limit);
    hi = std::clamp(static_cast<float>(static_cast<int64_t>(std::max(a, b)) - origin), 0.0f, limit);
  };
  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
  span(down.x, up.x, out.left, maxX, left, right);
  span(down.y, up.y, out.top, maxY, top, bottom);
  left = std::max(left - DragGrowPx, 0.0f);
  top = std::max(top - DragGrowPx, 0.0f);
  right = std::min(right + DragGrowPx, width);
  bottom = std::min(bottom + DragGrowPx, height);
  if (right - left >= DragMinimumPx && bottom - top >= DragMinimumPx) {
    SelectionState& sel = state.selection;
    sel.dragEndPos = up;
    sel.dragRect = AttentionRect{left, top, right, bottom, TextSelection, true};
    sel.pending = true;
    sel.releasedAt = now;
    writeLog("SELECTION pending exact/visual text highlight");
  }
}

}  // namespace

void rememberMouseEvent(EffectState& state, const Settings& s, const OutputRect& output, uint32_t message,
                        IntPoint pt, const DoubleClickRules& rules, uint64_t now) {
  ClickState& c = state.clicks;
  // While disabled only a release is handled, to clear buttonDown, so a press from before the
  // switch never makes a later release a click or drag.
  if (!state.focusOn || !s.clickMemoryEnabled) {
    if (message == LeftButtonUpMessage) c.buttonDown = false;
    return;
  }

  if (message == LeftButtonDownMessage) {
    c.buttonDown = true;
    c.downPos = pt;
    SelectionState& sel = state.selection;
    sel.dragStartPos = pt;
    // The next tick with a frame reads back a fresh pre-frame for the drag.
    sel.preFrameWanted = true;
    sel.preFrameValid = false;
    sel.preFramePixels.clear();
    return;
  }

  if (message == LeftButtonUpMessage && c.buttonDown) {
    c.buttonDown = false;
    const int64_t dx = static_cast<int64_t>(pt.x) - c.downPos.x;
    const int64_t dy = static_cast<int64_t>(pt.y) - c.downPos.y;
    // Example: a press at (100, 100) and a release at (111, 95) move 11 and 5 px, a click; a
    // release at (112, 100) is a drag.
    if (magnitude(dx) < ClickSlopPx && magnitude(dy) < ClickSlopPx) {
      if (isDoubleClick(state, pt, now, rules)) {
        holdWindow(state, s, now);
      } else {
        singleClick(state, s, output, pt, now);
      }
    } else {
      drag(state, output, c.downPos, pt, now);
    }
  }
}
