/*
 * Builds the compositor's constant block from the effect state, the settings and the output size.
 * The block is zeroed first, so any slot or group left unfilled stays at zero strength. The trail,
 * ghost and heat arrays take the newest entries that fit, oldest first, and selection takes the
 * first rectangles. Each fading item is weighted by its remaining life raised to a per-array
 * exponent and by the smoothed focus alpha.
 */
#include "gpu/constants.h"

#include <cmath>

#include "base/clamp.h"

namespace {

Float4 edges(const AttentionRect& r) { return Float4{r.left, r.top, r.right, r.bottom}; }

// The newest `slots` entries of v, oldest first.
template <class T>
std::size_t firstOfNewest(const std::vector<T>& v, std::size_t slots) {
  // Example: 10 entries and 8 slots start at index 2; 5 entries start at 0.
  return v.size() > slots ? v.size() - slots : 0;
}

// A negative base under a fractional exponent would give NaN, so it is held at zero first.
float lifePower(float rem, float exponent) { return std::pow(rem > 0.0f ? rem : 0.0f, exponent); }

}  // namespace

// Goes from 1 at start to 0 at start + duration; a duration below 1 ms counts as 1, so zero never
// divides. Example: 400 ms and age 100 give 0.75. If now is before start, the unsigned age wraps
// huge and the result is 0.
float remainingLife(uint64_t now, uint64_t start, uint32_t durationMs) {
  const float age = static_cast<float>(now - start);
  const float duration = static_cast<float>(durationMs);
  return 1.0f - clamp01(age / (duration > 1.0f ? duration : 1.0f));
}

// Kinds outside the three element kinds, the mouse fallback among them, get the default 120 and,
// below, corner 8.
float targetRangeForKind(int32_t kind) {
  switch (kind) {
    case ElementKind1: return 360.0f;
    case ElementKind2: return 300.0f;
    case ElementKind3: return 280.0f;
    default: return 120.0f;
  }
}

float targetCornerForKind(int32_t kind) {
  switch (kind) {
    case ElementKind1: return 20.0f;
    case ElementKind2: return 14.0f;
    default: return 8.0f;
  }
}

float ghostCornerForKind(int32_t kind) {
  switch (kind) {
    case ElementKind1: return 20.0f;
    case ElementKind2: return 14.0f;
    case TextSelection: return 3.0f;
    case WindowHold: return 18.0f;
    default: return 8.0f;
  }
}

void buildCompositorConstants(const EffectState& state, const Settings& s, const OutputRect& output,
                              uint64_t now, float lidAlpha, CompositorConstants& c) {
  c = CompositorConstants{};

  // A pipeline always has a size; a zero one must not turn into an infinity
  // that the shader would spread over every pixel position.
  c.invSize[0] = output.width > 0 ? 1.0f / static_cast<float>(output.width) : 0.0f;
  c.invSize[1] = output.height > 0 ? 1.0f / static_cast<float>(output.height) : 0.0f;
  c.mousePx[0] = state.cursor.cursorPx.x;
  c.mousePx[1] = state.cursor.cursorPx.y;
  const float f = clamp01(state.focusFade);
  // Smoothstep of the focus fade: f = 0.25 gives 0.15625, f = 0.5 gives 0.5.
  const float focusAlpha = f * f * (3.0f - 2.0f * f);
  c.focusAlpha = focusAlpha;
  c.lidAlpha = clamp01(lidAlpha);
  c.radius = 95.0f;
  c.feather = 620.0f;
  c.blurScale = 3.55f;

  {
    const auto& v = state.trailPoints;
    const std::size_t first = firstOfNewest(v, ConstTrailSlots);
    for (std::size_t k = 0; first + k < v.size() && k < ConstTrailSlots; ++k) {
      const TrailPoint& p = v[first + k];
      const float rem = remainingLife(now, p.startTick, p.durationMs);
      // The radius in w shrinks from 450 at birth to 300 at death, while the strength falls with
      // rem^0.72.
      c.trails[k] = Float4{p.x, p.y, lifePower(rem, 0.72f) * p.strength * focusAlpha, 300.0f + 150.0f * rem};
    }
  }

  const AttentionRect& target = state.smart.target;
  c.targetRect = edges(target);
  c.targetMeta = Float4{clamp01(state.smart.targetBlend), static_cast<float>(static_cast<int32_t>(target.kind)),
                        targetRangeForKind(target.kind), targetCornerForKind(target.kind)};

  {
    const auto& v = state.ghosts;
    const std::size_t first = firstOfNewest(v, ConstGhostSlots);
    for (std::size_t k = 0; first + k < v.size() && k < ConstGhostSlots; ++k) {
      const GhostRect& g = v[first + k];
      const float rem = remainingLife(now, g.startTick, g.durationMs);
      c.ghostRects[k] = edges(g.rect);
      c.ghostMeta[k] = Float4{lifePower(rem, 0.68f) * g.strength * focusAlpha, ghostCornerForKind(g.rect.kind),
                              static_cast<float>(static_cast<int32_t>(g.rect.kind)), 0.0f};
    }
  }

  c.windowRect = edges(state.smart.window);
  c.windowMeta = Float4{clamp01(state.smart.windowBlend), 18.0f, s.windowEdgeFeatherPx, s.windowInnerBlur};

  const SelectionState& sel = state.selection;
  if (!sel.rects.empty()) {
    // Unsigned age; a residual time of 0 fails the test and sends nothing.
    const uint64_t age = now - sel.heldAt;
    if (age < s.selectionResidualMs) {
      const float limit = static_cast<float>(s.selectionResidualMs);
      const float t = clamp01(static_cast<float>(age) / (limit > 1.0f ? limit : 1.0f));
      // Holds full strength for the first 62 %, then eases out. Example: 1000 ms and age 810 give
      // t = 0.81, smootherstep(0.5) = 0.5, fade 0.5.
      const float fade = t < 0.62f ? 1.0f : 1.0f - smootherstep(clamp01((t - 0.62f) / 0.38f));
      // Unlike the other arrays, this takes the first rectangles, not the newest.
      const std::size_t count = sel.rects.size() < ConstSelectionSlots ? sel.rects.size() : ConstSelectionSlots;
      for (std::size_t k = 0; k < count; ++k) c.selectionRects[k] = edges(sel.rects[k]);
      c.selectionMeta = Float4{fade * focusAlpha, static_cast<float>(count), 2.0f, 0.0f};
    }
  }

  const GhostRect& hold = state.clicks.windowHold;
  if (hold.rect.valid) {
    const uint64_t age = now - hold.startTick;
    if (age < hold.durationMs) {
      const float limit = static_cast<float>(hold.durationMs);
      const float t = clamp01(static_cast<float>(age) / (limit > 1.0f ? limit : 1.0f));
      // Same shape as the selection fade, but it holds only for the first 42 % of the duration.
      const float fade = t < 0.42f ? 1.0f : 1.0f - smootherstep(clamp01((t - 0.42f) / 0.58f));
      c.windowHoldRect = edges(hold.rect);
      c.windowHoldMeta = Float4{fade * focusAlpha, 18.0f, 0.0f, 0.0f};
    }
  }

  c.sleepMeta = Float4{clamp01(state.sleep.sleepBlend), s.sleepRadiusPx, s.sleepRangePx, s.sleepMaxBlur};
  c.effectMeta = Float4{s.normalRangePx, s.normalMaxBlur, s.windowOuterBlur, s.semanticExtraRangePx};

  {
    const auto& v = state.scrubPoints;
    const std::size_t first = firstOfNewest(v, ConstHeatSlots);
    for (std::size_t k = 0; first + k < v.size() && k < ConstHeatSlots; ++k) {
      const HeatPoint& h = v[first + k];
      const float rem = remainingLife(now, h.tick, h.holdMs);
      c.heatPoints[k] = Float4{h.x, h.y, h.heat * lifePower(rem, 0.62f), s.scrubRadiusPx};
    }
  }

  // Switching scrub off zeroes only the strength; the heat points above are still filled.
  c.scrubMeta = Float4{s.scrubEnabled ? s.scrubStrength : 0.0f, s.scrubRadiusPx, s.scrubGain,
                       static_cast<float>(s.scrubMaxHoldMs)};
  c.atmoMeta = Float4{clamp01(state.sleep.deepBlend), static_cast<float>(static_cast<int32_t>(s.preset)), s.darkness,
                      s.fog};
  // Seconds that wrap every 600 s, so the float passed on stays small enough to keep its fraction
  // precise.
  c.atmoMeta2 = Float4{s.revealRadiusPx, s.revealStrength, static_cast<float>(now % 600000u) / 1000.0f, 0.0f};
}
