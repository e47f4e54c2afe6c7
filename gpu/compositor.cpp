// The pipeline record lives in the logic library so that platform-free code
// (the frame tick's schedule, the mouse hook's coordinates) links without
// the glue.
#include "gpu/compositor.h"

#include "gpu/readback.h"

GpuPipeline gpuPipeline;

CaptureView captureView(const GpuPipeline& g) {
  CaptureView v;
  v.output = g.outputRect;
  v.frameReady = g.frameReady;
  v.probeTexturesReady = g.motionStaging[0] && g.motionStaging[1] && g.captureTexture && g.context;
  v.eightBytePixels = isEightBytePixelFormat(g.captureFormat);
  return v;
}
