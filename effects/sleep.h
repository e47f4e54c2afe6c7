// Sleep, deep sleep and the wake dispersion.
#pragma once

#include <cstdint>

#include "effects/effect_state.h"

struct Settings;

// Once per frame tick, right after the content-motion probe: enters sleep
// over an idle mouse and static content, wakes on motion, and advances the
// blends or the running dispersion. dt is the tick's step in ms (0 to 100).
void updateSleepState(EffectState& state, const Settings& s, uint64_t now, float dt);

// Ends the sleep; starts a dispersion when either blend is at least 0.01. A
// running dispersion is never restarted. The cursor is read from the tick
// platform, which reports (0, 0) when it cannot be read.
void startWakeDispersion(EffectState& state, const Settings& s, uint64_t now, const char* reason);
// The same on the process-wide records (the smart target's new window).
void startWakeDispersion(uint64_t now, const char* reason);

// Whether an outside trigger (mouse motion, a new window context) wakes: while
// sleeping or while either blend exceeds 0.01.
bool wakeTriggerApplies(const SleepState& sleep);

// Once per tick that samples the cursor (screen pixels): fast, reversing
// mouse motion during a dispersion builds energy that speeds it up.
void updateWakeEnergy(SleepState& sleep, IntPoint pos, uint64_t now);
