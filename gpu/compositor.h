#pragma once

// Releases the whole GPU pipeline (and hides a visible overlay).
void releaseGpuResources();
