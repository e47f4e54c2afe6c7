// Per-frame use of the standing pipeline.
#pragma once

#include <cstdint>
#include <vector>

// Takes the newest desktop image, if any, into mip 0 of the capture texture
// and regenerates its mips. While keepFrozenFrame (screenshot mode) nothing
// new is taken, and the answer is whether a frame is held. False when the
// pipeline must be rebuilt.
bool acquireDesktopFrame(bool keepFrozenFrame);

// Mip 1 of the capture texture, row by row (w = width / 2, or 1 when width
// is 3 or less; h likewise). The array is replaced only on success.
bool readBackHalfResFrame(std::vector<uint32_t>& pixels);

// The overlay window a frame is presented into, as its owner sees it now.
struct PresentTarget {
  void* window = nullptr;       // HWND
  bool visible = false;         // shown by an earlier present
  bool screenshotMode = false;  // the z-order guard rests while it runs
};
struct PresentResult {
  bool presented = false;
  bool shown = false;  // this present showed the hidden window
};
// Fills the constants, draws the compositor and presents. now is the frame's
// tick, lidAlpha the lid effect's strength (0 when none runs). The first
// successful present shows the window over the output.
PresentResult renderAndPresent(uint64_t now, float lidAlpha, const PresentTarget& target);

// Builds CompositorConstants from the effect state and settings and uploads
// it into the constant buffer. False (logged) when mapping failed.
bool updateShaderConstants(uint64_t now, float lidAlpha);
