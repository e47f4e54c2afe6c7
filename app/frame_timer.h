// The frame timer (id 1 on the overlay window) and the system timer resolution.
#pragma once

#include <cstdint>

// Sets the frame timer to ms clamped to 7..1000, only when that differs from
// the current interval. Does nothing while there is no overlay window.
void setFrameTimer(uint32_t ms);
// Turns the 1 ms system timer resolution on or off. winmm is loaded on the
// first change; without it the program runs at the default resolution.
void setHighTimerResolution(bool on);
