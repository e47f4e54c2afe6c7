// What switching focus on or off, and the emergency hide, reset of the
// effect.
#pragma once

#include <cstdint>

#include "effects/effect_state.h"

// No dwell: none running, none qualified, no element.
void clearDwell(DwellState& dwell);

// What switching focus on resets: the cursor fields and the attention target
// are seeded from cursor (screen pixels); origin is the covered output's
// top-left corner.
void resetEffectForFocusOn(EffectState& state, IntPoint cursor, IntPoint origin, uint64_t now);
// What switching focus off resets. The trail points and the smoothed
// attention target stay and fade out with the focus.
void resetEffectForFocusOff(EffectState& state);
// What the emergency hide resets at once: focus and the lid effect end
// without a fade, every residual and hold that would keep the overlay busy
// goes. The heat points stay and cool as usual; the cursor record and the
// smoothed target (blend 0) stay too.
void resetEffectForEmergencyHide(EffectState& state);
