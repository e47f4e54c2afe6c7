// A message hook, loaded into Halcyra.exe's UI thread, that records when the
// frame timer (id 1) fires, so a test can read the timer's interval from
// outside the program.
#pragma once

#include <cstdint>

constexpr const wchar_t* kTimerProbeMapping = L"Local\\HalcyraTestTimerProbe";
constexpr uint32_t kTimerProbeSlots = 4096;

struct TimerProbeBlock {
  volatile LONG count;  // ticks recorded so far; slot = count % kTimerProbeSlots
  uint32_t reserved;
  uint64_t ticks[kTimerProbeSlots];
};
