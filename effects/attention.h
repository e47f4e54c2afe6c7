// The attention engine: the smart target and window context, trail points
// and ghost rectangles, the dwell, and the click memory fed by the mouse
// hook. Platform-free: time, cursor and the helper's block come in as
// arguments or through the records.
#pragma once

#include <cstdint>

#include "base/settings.h"
#include "effects/effect_state.h"
#include "effects/semantic_link.h"
#include "gpu/compositor.h"

// --- Trail points and ghost rectangles (residuals.cpp) ---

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

// --- Smart target and window context (smart_target.cpp) ---

// Whether two attention rectangles denote the same target: both valid, same
// kind, centres less than 28 px apart in x and y, sizes less than 42 px apart.
bool isSameTarget(const AttentionRect& a, const AttentionRect& b);

// Called when a new window context is found while the view sleeps or either
// sleep blend is above 0.01.
using WakeTrigger = void (*)(uint64_t now, const char* reason);

// Polls the helper's block at most every 45 ms while focus is on, validates
// and clips its element and window to the output, and smooths the target and
// window context on every call. dt is the frame step in ms (at most 100).
void updateSmartTarget(EffectState& state, SemanticLink& link, const OutputRect& output, const Settings& s,
                       uint64_t now, float dt, WakeTrigger wake);

// Helper coordinates further out than this are not a report but garbage:
// they are refused before any rounding.
constexpr float MaxHelperCoordinatePx = 1000000.0f;

// --- Dwell (dwell.cpp) ---

void updateDwell(EffectState& state, const Settings& s, const OutputRect& output, uint64_t now,
                 IntPoint screenCursor);
void updateDwellElement(EffectState& state, const Settings& s, const OutputRect& output, uint64_t now);
void maybeLeaveAttentionResidual(EffectState& state, const Settings& s, const OutputRect& output, uint64_t now);
void leaveAttentionResidual(EffectState& state, const Settings& s, const OutputRect& output, uint64_t now);

// --- Mouse hook and click memory (mouse_hook.cpp) ---

constexpr uint32_t MouseMoveMessage = 0x200;
constexpr uint32_t LeftButtonDownMessage = 0x201;
constexpr uint32_t LeftButtonUpMessage = 0x202;
constexpr uint32_t RightButtonUpMessage = 0x205;

// The system's double-click rules, read by the glue when a button goes up.
struct DoubleClickRules {
  uint32_t timeMs = 500;
  int32_t cx = 4;
  int32_t cy = 4;
};

// What the glue must do after the event has been recorded.
struct MouseHookOutcome {
  bool postScreenshotEnd = false;
};

// One low-level mouse event (already known to be HC_ACTION), at pt in screen
// pixels. Reads and writes the process-wide records; never refuses an event.
MouseHookOutcome handleMouseEvent(uint32_t message, IntPoint pt, const DoubleClickRules& rules);
