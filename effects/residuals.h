// Trail points and ghost rectangles: what the effect remembers of recent
// attention, and the one place where expired residuals of every kind go.
#pragma once

#include <cstdint>

#include "base/settings.h"
#include "effects/effect_state.h"

// Appends a trail point (duration clamped to 300..60000 ms, strength to
// 0.2..1.4); the newest 16 remain.
void pushTrailPoint(EffectState& state, float x, float y, uint64_t now, uint32_t durationMs, float strength);
// Appends a ghost of rect, or refreshes the newest ghost when it is the same
// target; refuses a rectangle that is not valid, of kind 0 or smaller than
// 10 x 10 px. A duration of 0 stands for residualMs; the newest 6 remain.
void pushGhostRect(EffectState& state, const Settings& s, const AttentionRect& rect, uint64_t now,
                   uint32_t durationMs, float strength);
// The mouse trail: a point at the smoothed cursor at most every
// residualMs / 15 ms (35..360).
void sampleTrail(EffectState& state, const Settings& s, uint64_t now);
// Removes expired trail points, held selections, the window hold, ghosts and
// heat points. A residual whose age equals its duration survives.
void expireResiduals(EffectState& state, const Settings& s, uint64_t now);
