// The shell's side of the low-level mouse hook: what an event asks of the
// frame timer and of screenshot mode, before the click memory records it.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "effects/click_memory.h"

// What the glue must do after the event has been handled.
struct MouseHookOutcome {
  bool postScreenshotEnd = false;
};

// One low-level mouse event (already known to be HC_ACTION), at pt in screen
// pixels. Reads and writes the process-wide records; never refuses an event.
MouseHookOutcome handleMouseEvent(uint32_t message, IntPoint pt, const DoubleClickRules& rules);
