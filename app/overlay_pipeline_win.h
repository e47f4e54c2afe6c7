// The shell's side of the compositor, as the frame tick's platform binds it.
#pragma once

#include <cstdint>

// Builds the pipeline into the overlay window, if capture exclusion holds.
bool initOverlayPipeline();
// Hides a visible overlay, then releases the pipeline.
void releaseOverlayPipeline();
// The newest desktop frame; screenshot mode keeps the frozen one.
bool acquireOverlayFrame();
// Draws and presents; records the overlay as visible once a present shows it.
bool presentOverlayFrame(uint64_t now, float lidAlpha);
