// The pipeline record lives in the logic library so that platform-free code
// (the frame tick's schedule, the mouse hook's coordinates) links without
// the glue.
#include "gpu/compositor.h"

GpuPipeline gpuPipeline;
