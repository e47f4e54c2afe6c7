// Sleep, deep sleep and the wake dispersion.
#pragma once

#include <cstdint>

#include "effects/effect_state.h"

struct Settings;

// Once per frame tick, right after the content-motion probe: enters sleep
// over an idle mouse and static content, wakes on motion, and advances the
// blends or the running dispersion. dt is the tick's step in ms (0 to 100);
// cursor is this tick's screen position, for a wake that starts here.
void updateSleepState(EffectState& state, const Settings& s, uint64_t now, float dt, IntPoint cursor);

// Ends the sleep; starts a dispersion when either blend is at least 0.01. A
// running dispersion is never restarted. cursor is the screen position the
// wake energy starts from ((0, 0) when it could not be read).
void startWakeDispersion(EffectState& state, const Settings& s, uint64_t now, IntPoint cursor, const char* reason);

// Whether an outside trigger (mouse motion, a new window context) wakes: while
// sleeping or while either blend exceeds 0.01.
bool wakeTriggerApplies(const SleepState& sleep);

// Once per tick that samples the cursor (screen pixels): fast, reversing
// mouse motion during a dispersion builds energy that speeds it up.
void updateWakeEnergy(SleepState& sleep, IntPoint pos, uint64_t now);

// The sleep's resets, one for each situation that ends it from outside.

// Focus switched on or off, or the emergency hide: no sleep, no dispersion,
// no blends, no wake energy.
void clearSleepAndWake(SleepState& sleep);
// Focus off or sleep switched off, seen by the tick: the view leaves sleep
// and any dispersion at once, without fading.
void leaveSleepAtOnce(SleepState& sleep);
// Sleep switched off in the settings window: the sleep and its blend go.
void clearSwitchedOffSleep(SleepState& sleep);
// Deep sleep switched off in the settings window: the atmosphere and a
// running dispersion go.
void clearSwitchedOffDeepSleep(SleepState& sleep);
