#include "gpu/compositor.h"

void releaseGpuResources() {}
