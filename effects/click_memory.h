// Click memory: what the left mouse button does while focus is on, turned
// into residuals, the double-click window hold and pending text selections.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "base/settings.h"
#include "effects/effect_state.h"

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

// One mouse event at pt (screen pixels) while no screenshot mode runs: with
// focus on and click memory enabled, a left click leaves a residual, a
// double click on the shown window context holds that window, and a drag
// leaves a pending text selection on the covered output. now is the event's
// tick; only a released left button reads it.
void rememberMouseEvent(EffectState& state, const Settings& s, const OutputRect& output, uint32_t message,
                        IntPoint pt, const DoubleClickRules& rules, uint64_t now);
