// Which orientations of a duplicated output the overlay can cover, and what
// the log says of one it cannot.
#pragma once

#include <cstdint>
#include <string>

// DXGI_MODE_ROTATION as an output's description and its duplication's report
// it (the glue checks these against the system's values).
inline constexpr uint32_t DxgiRotationUnspecified = 0;
inline constexpr uint32_t DxgiRotationIdentity = 1;
inline constexpr uint32_t DxgiRotation90 = 2;
inline constexpr uint32_t DxgiRotation180 = 3;
inline constexpr uint32_t DxgiRotation270 = 4;

// True for an output the overlay can cover: one that is not turned. The
// duplicated surface comes in the panel's own orientation, while the
// compositor's sampling, the probe's points, the half-resolution difference
// and every rectangle in monitor pixels take it as the desktop's. On a turned
// output the picture would lie sideways or upside down, and its swapped size
// would put the cursor "outside" the overlay on every tick.
bool overlayCoversRotation(uint32_t dxgiRotation);

// The line a build writes when it refuses an output for its rotation.
std::string rotatedOutputLine(uint32_t dxgiRotation);
