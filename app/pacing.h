// Frame pacing: the frame timer's interval from the effect state.
#pragma once

#include <cstdint>

struct AppShell;
struct EffectState;

// The interval the state asks for at tick now: 7, 14, 16, 20, 33, 66 or 250 ms.
uint32_t choosePacingInterval(const AppShell& shell, const EffectState& state, uint64_t now);
// 0 for 7 ms; 1 up to 16; 2 up to 33; 3 below 67; 4 above.
int32_t pacingClassOf(uint32_t intervalMs);
// Sets the timer to the chosen interval and logs "PACING interval=%u ms" when
// the class differs from the one last chosen here.
void updateFramePacing(uint64_t now);
