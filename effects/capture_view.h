// What the engine's read-back steps need to know of the standing capture.
#pragma once

#include <cstdint>

#include "base/geometry.h"

struct CaptureView {
  OutputRect output;               // the covered output
  bool frameReady = false;         // a desktop frame has arrived since the build
  bool probeTexturesReady = false; // both 4 x 4 staging textures, the capture and its context stand
  bool eightBytePixels = false;    // the capture format has 8 bytes a pixel
};
