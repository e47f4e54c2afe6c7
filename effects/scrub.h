// Scrub heat: moving the mouse to and fro over one spot wipes it clear.
#pragma once

#include <cstdint>

#include "effects/effect_state.h"

struct Settings;

// Re-heats the heat point nearest the smoothed cursor, or adds a new one;
// at most one update per 45 ms, only with focus on, scrub enabled and the
// view awake.
void updateScrubHeat(EffectState& state, const Settings& s, uint64_t now);
