// The frame timer (id 1 on the overlay window) and the system timer resolution.
#pragma once

#include <cstdint>

// Sets the frame timer to ms clamped to 7..1000, only when that differs from
// the current interval.
void setFrameTimer(uint32_t ms);
// Turns the 1 ms system timer resolution on or off.
void setHighTimerResolution(bool on);
