// HLSL texts used only by the shader tests and the benchmark.
#pragma once

extern const char compositorReferenceHlsl[];
extern const char copyPsHlsl[];
extern const char gaussHPsHlsl[];
extern const char gaussVPsHlsl[];
