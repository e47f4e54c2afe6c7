// Focus on and off, the lid-open effect and the atmosphere preset command.
#pragma once

#include <cstdint>

#include "effects/effect_state.h"

struct GpuPipeline;

// Hotkey 101, the tray's toggle and a double click on the tray icon.
void toggleFocus();
// The lid was opened (or the tray's lid test): a strong blur that clears
// within 1300 ms, with focus on or off.
void startLidEffect();
// Stores preset clamped to 0..3, saves the settings and logs it.
void setAtmospherePreset(int32_t preset);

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
// goes, and the rebuild schedule is cleared. The heat points stay and cool
// as usual; the cursor record and the smoothed target (blend 0) stay too.
void resetEffectForEmergencyHide(EffectState& state, GpuPipeline& gpu);
