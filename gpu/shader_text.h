// The HLSL texts of the compositor, embedded from gpu/*.hlsl at build time so
// that the program and the shader tests use the same bytes.
#pragma once

extern const char fullscreenVsHlsl[];
extern const char compositorPsHlsl[];
