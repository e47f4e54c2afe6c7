// The dwell: the cursor resting on one place or one element.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "base/settings.h"
#include "effects/effect_state.h"

// Frame-tick step: starts, ends or qualifies the dwell from the cursor in screen pixels.
void updateDwell(EffectState& state, const Settings& s, const OutputRect& output, uint64_t now,
                 IntPoint screenCursor);
// Follows the smart raw target as the dwell's element.
void updateDwellElement(EffectState& state, const Settings& s, const OutputRect& output, uint64_t now);
void maybeLeaveAttentionResidual(EffectState& state, const Settings& s, const OutputRect& output, uint64_t now);
// Leaves the residual whether or not the dwell qualified; maybeLeaveAttentionResidual checks
// first.
void leaveAttentionResidual(EffectState& state, const Settings& s, const OutputRect& output, uint64_t now);
