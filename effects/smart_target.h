// The smart target: the element and the window the helper reports, checked,
// clipped to the covered monitor, and smoothed on every tick.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "base/settings.h"
#include "effects/effect_state.h"
#include "effects/semantic_link.h"

// Whether two attention rectangles denote the same target: both valid, same
// kind, centres less than 28 px apart in x and y, sizes less than 42 px apart.
bool isSameTarget(const AttentionRect& a, const AttentionRect& b);

// What a smart-target step found that its caller acts on.
struct SmartTargetReport {
  // The helper reported another window than the one before (or the first):
  // a sleeping view wakes for it.
  bool newWindowContext = false;
};

// Polls the helper's block at most every 45 ms while focus is on, validates
// and clips its element and window to the output, and smooths the target and
// window context on every call. dt is the frame step in ms (at most 100).
SmartTargetReport updateSmartTarget(EffectState& state, SemanticLink& link, const OutputRect& output,
                                    const Settings& s, uint64_t now, float dt);

// Helper coordinates further out than this are not a report but garbage:
// they are refused before any rounding.
constexpr float MaxHelperCoordinatePx = 1000000.0f;
