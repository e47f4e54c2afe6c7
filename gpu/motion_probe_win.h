// The content-motion probe's use of the pipeline's two 4 x 4 staging textures.
#pragma once

#include <cstdint>

#include "effects/effect_state.h"

// Copies the single texels at points[0..15] (output pixels) of mip 0 of the
// capture texture to texel (k % 4, k / 4) of motionStaging[stagingIndex].
void copyMotionTexels(int32_t stagingIndex, const IntPoint* points);
// Maps motionStaging[stagingIndex] for reading and puts each of its 16 texels
// (4 or 8 bytes by the capture format) into the low bytes of a zeroed word,
// row by row. False, with texels untouched, when it cannot be mapped.
bool readMotionTexels(int32_t stagingIndex, uint64_t* texels);
