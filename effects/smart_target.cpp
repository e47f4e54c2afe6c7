// The smart target: the element and the window the helper reports, checked,
// clipped to the covered monitor, and smoothed on every tick.
#include "effects/smart_target.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "base/log.h"
#include "effects/residuals.h"

namespace {

// Example: a poll 44 ms after the last is refused, one 45 ms after is taken.
constexpr uint64_t PollSpacingMs = 44;  // a poll needs more than this since the last

float centreX(const AttentionRect& r) { return (r.left + r.right) * 0.5f; }
float centreY(const AttentionRect& r) { return (r.top + r.bottom) * 0.5f; }

// Finite and within the plausible desktop: anything else from the other
// process is refused before it reaches a rounding or an integer.
bool plausible(const float (&r)[4]) {
  for (float v : r) {
    if (!std::isfinite(v) || v > MaxHelperCoordinatePx || v < -MaxHelperCoordinatePx) return false;
  }
  // Also refuses zero or negative width and height; NaN and out-of-range values already failed
  // above.
  return r[0] < r[2] && r[1] < r[3];
}

// Intersects the window with the output and returns it in output-local coordinates. The right and
// bottom edges are summed in 64 bits so a large left + width cannot overflow. A window that lies
// wholly on another monitor gives r < l and is refused.
bool acceptWindow(const SemanticElementSnapshot& snap, const OutputRect& out, AttentionRect& result) {
  if (snap.windowValid == 0 || !plausible(snap.windowBounds)) return false;
  const float ol = static_cast<float>(out.left);
  const float ot = static_cast<float>(out.top);
  const float l = std::max(snap.windowBounds[0], ol);
  const float t = std::max(snap.windowBounds[1], ot);
  const float r = std::min(snap.windowBounds[2], static_cast<float>(static_cast<int64_t>(out.left) + out.width));
  const float b = std::min(snap.windowBounds[3], static_cast<float>(static_cast<int64_t>(out.top) + out.height));
  // Written as a negated >= so that a NaN difference is also refused; the clipped window must be
  // at least 80 x 60.
  if (!(r - l >= 80.0f) || !(b - t >= 60.0f)) return false;
  result = AttentionRect{l - ol, t - ot, r - ol, b - ot, WindowContext, true};
  return true;
}

// Padding in pixels, added around the element after it has been clipped.
int64_t elementMargin(int32_t kind) {
  switch (kind) {
    case ElementKind1:
      return 4;
    case ElementKind2:
      return 9;
    default:
      return 7;
  }
}

// Rounds the element to whole pixels, requires 12 x 10 both before and after clipping, and then
// pads it by the kind's margin without leaving the output. Example: bounds 100.4, 200.6, 150.5,
// 220.2 give w = 50, h = 20, l = 100, t = 201.
bool acceptElement(const SemanticElementSnapshot& snap, const OutputRect& out, AttentionRect& result) {
  const int32_t kind = snap.elementKind;
  if (snap.elementValid == 0 || kind < ElementKind1 || kind > ElementKind3) return false;
  const float(&e)[4] = snap.elementBounds;
  if (!plausible(e)) return false;
  // Half away from zero; the bounds are within a million pixels, so every
  // value fits.
  const int64_t w = std::lround(e[2] - e[0]);
  const int64_t h = std::lround(e[3] - e[1]);
  const int64_t l = std::lround(e[0]);
  const int64_t t = std::lround(e[1]);
  if (w < 12 || h < 10) return false;
  const int64_t outL = out.left;
  const int64_t outT = out.top;
  const int64_t outR = outL + out.width;
  const int64_t outB = outT + out.height;
  int64_t cl = std::max(l, outL);
  int64_t ct = std::max(t, outT);
  int64_t cr = std::min(l + w, outR);
  int64_t cb = std::min(t + h, outB);
  // An element mostly off this monitor leaves too small a sliver and is refused.
  if (cr - cl < 12 || cb - ct < 10) return false;
  const int64_t m = elementMargin(kind);
  cl = std::max(cl - m, outL);
  ct = std::max(ct - m, outT);
  cr = std::min(cr + m, outR);
  cb = std::min(cb + m, outB);
  result = AttentionRect{static_cast<float>(cl - outL), static_cast<float>(ct - outT), static_cast<float>(cr - outL),
                         static_cast<float>(cb - outT), static_cast<TargetKind>(kind), true};
  return true;
}

// Looser than isSameTarget, and inclusive: centres within 90 px and sizes within 100 px count as
// the same window.
bool sameWindow(const AttentionRect& old, const AttentionRect& now) {
  return std::fabs(centreX(now) - centreX(old)) <= 90.0f && std::fabs(centreY(now) - centreY(old)) <= 90.0f &&
         std::fabs((now.right - now.left) - (old.right - old.left)) <= 100.0f &&
         std::fabs((now.bottom - now.top) - (old.bottom - old.top)) <= 100.0f;
}

// A 16 x 16 box centred on the cursor, marked not valid, so the target blend falls while it is
// used.
AttentionRect cursorBox(FloatPoint c) {
  return AttentionRect{c.x - 8.0f, c.y - 8.0f, c.x + 8.0f, c.y + 8.0f, MouseFallback, false};
}

// True when the window is a new context.
bool windowOutcome(EffectState& state, const AttentionRect* found, uint64_t now) {
  SmartTargetState& smart = state.smart;
  if (!found) {
    smart.rawWindow.valid = false;
    return false;
  }
  const bool isNew = !smart.rawWindow.valid || !sameWindow(smart.rawWindow, *found);
  if (isNew) {
    state.motion.baselineValid = false;
    state.motion.contentChangedAt = now;
    // Truncating casts; only size changes of more than 20 px from the last logged size give a log
    // line.
    const auto w = static_cast<int32_t>(found->right - found->left);
    const auto h = static_cast<int32_t>(found->bottom - found->top);
    const int64_t dw = static_cast<int64_t>(w) - smart.lastLoggedWindowWidth;
    const int64_t dh = static_cast<int64_t>(h) - smart.lastLoggedWindowHeight;
    if (dw > 20 || dw < -20 || dh > 20 || dh < -20) {
      char line[128] = {};
      std::snprintf(line, sizeof(line), "WINDOW context %" PRId32 "x%" PRId32, w, h);
      writeLog(line);
      smart.lastLoggedWindowWidth = w;
      smart.lastLoggedWindowHeight = h;
    }
  }
  smart.rawWindow = *found;
  return isNew;
}

// An element that is replaced by a different one, or lost, is pushed as a ghost. A lost element
// falls back to the cursor box. The log line appears only when the kind changes.
void elementOutcome(EffectState& state, const Settings& s, const AttentionRect* found, uint64_t now) {
  SmartTargetState& smart = state.smart;
  const AttentionRect old = smart.rawTarget;
  const bool oldIsElement = old.valid && old.kind > 0;
  if (found) {
    if (oldIsElement && !isSameTarget(old, *found)) pushGhostRect(state, s, old, now, 0, 1.0f);
    // A far jump restarts the fade-in, so the clear area does not sweep
    // across the screen.
    if (smart.targetBlend > 0.5f) {
      // Measured from the smoothed target, not the raw one. Example: blend 0.9 and a 700 px jump
      // leave 0.378.
      const float dx = centreX(*found) - centreX(smart.target);
      const float dy = centreY(*found) - centreY(smart.target);
      if (std::sqrt(dx * dx + dy * dy) > 620.0f) smart.targetBlend *= 0.42f;
    }
    smart.rawTarget = *found;
    if (found->kind != smart.lastLoggedKind) {
      char line[120] = {};
      std::snprintf(line, sizeof(line), "SMART target kind=%d %.0fx%.0f", static_cast<int>(found->kind),
                    static_cast<double>(found->right - found->left), static_cast<double>(found->bottom - found->top));
      writeLog(line);
      smart.lastLoggedKind = found->kind;
    }
    return;
  }
  if (oldIsElement) pushGhostRect(state, s, old, now, 0, 1.0f);
  smart.rawTarget = cursorBox(state.cursor.cursorPx);
  if (smart.lastLoggedKind != 0) {
    writeLog("SMART target fallback mouse");
    smart.lastLoggedKind = 0;
  }
}

float approach(float value, float goal, float fraction) { return value + (goal - value) * fraction; }

void smooth(EffectState& state, float dt) {
  SmartTargetState& smart = state.smart;
  // The rates hold per 16 ms step, and k = dt / 16 raised to at least 1. Example: dt 32 and rate
  // 0.72 give 1 - 0.5184 = 0.4816; dt 8 still gives 0.28.
  const float k = std::fmax(dt / 16.0f, 1.0f);
  auto fraction = [k](float rate) { return 1.0f - std::pow(rate, k); };

  const float targetGoal = state.focusOn && smart.rawTarget.valid ? 1.0f : 0.0f;
  smart.targetBlend = approach(smart.targetBlend, targetGoal, fraction(0.72f));

  // Between polls the fallback follows this tick's cursor.
  const AttentionRect goal = smart.rawTarget.valid ? smart.rawTarget : cursorBox(state.cursor.cursorPx);
  AttentionRect& t = smart.target;
  // A degenerate target (as at start) jumps instead of growing out of a point.
  if (!(t.left < t.right) || !(t.top < t.bottom)) {
    t.left = goal.left;
    t.top = goal.top;
    t.right = goal.right;
    t.bottom = goal.bottom;
  }
  // Kind and validity switch at once while the edges glide.
  t.kind = goal.kind;
  t.valid = goal.valid;
  const float ft = fraction(0.79f);
  t.left = approach(t.left, goal.left, ft);
  t.top = approach(t.top, goal.top, ft);
  t.right = approach(t.right, goal.right, ft);
  t.bottom = approach(t.bottom, goal.bottom, ft);

  const float windowGoal = state.focusOn && smart.rawWindow.valid ? 1.0f : 0.0f;
  // Rises at 0.2 of the gap per step but falls at only 0.035, so the window context fades out
  // slowly.
  smart.windowBlend =
      approach(smart.windowBlend, windowGoal, fraction(windowGoal > smart.windowBlend ? 0.8f : 0.965f));

  // While no window is reported the rectangle stays put and only the blend fades. A rectangle that
  // is not yet valid is first set to the raw one.
  if (smart.rawWindow.valid) {
    AttentionRect& w = smart.window;
    if (!w.valid) w = smart.rawWindow;
    w.kind = WindowContext;
    w.valid = true;
    const float fw = fraction(0.84f);
    w.left = approach(w.left, smart.rawWindow.left, fw);
    w.top = approach(w.top, smart.rawWindow.top, fw);
    w.right = approach(w.right, smart.rawWindow.right, fw);
    w.bottom = approach(w.bottom, smart.rawWindow.bottom, fw);
  }
}

}  // namespace

bool isSameTarget(const AttentionRect& a, const AttentionRect& b) {
  // Strict comparisons only, so a NaN anywhere gives false.
  return a.valid && b.valid && a.kind == b.kind && std::fabs(centreX(a) - centreX(b)) < 28.0f &&
         std::fabs(centreY(a) - centreY(b)) < 28.0f &&
         std::fabs((a.right - a.left) - (b.right - b.left)) < 42.0f &&
         std::fabs((a.bottom - a.top) - (b.bottom - b.top)) < 42.0f;
}

// Polls only while focus is on and the spacing has passed. A failed read counts as neither a
// window nor an element. The window is settled before the element, and smoothing runs on every
// call, poll or not.
SmartTargetReport updateSmartTarget(EffectState& state, SemanticLink& link, const OutputRect& output,
                                    const Settings& s, uint64_t now, float dt) {
  SmartTargetReport report;
  // Unsigned difference: a lastPollAt later than now wraps huge and allows a poll.
  if (state.focusOn && now - link.lastPollAt > PollSpacingMs) {
    link.lastPollAt = now;
    SemanticElementSnapshot snap;
    const bool have = readSemanticSnapshot(link, snap);
    AttentionRect window;
    AttentionRect element;
    const bool haveWindow = have && acceptWindow(snap, output, window);
    const bool haveElement = have && acceptElement(snap, output, element);
    report.newWindowContext = windowOutcome(state, haveWindow ? &window : nullptr, now);
    elementOutcome(state, s, haveElement ? &element : nullptr, now);
  }
  smooth(state, dt);
  return report;
}
