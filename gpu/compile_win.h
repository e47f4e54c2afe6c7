// The shader compiler the pipeline calls; a test build links a stand-in in
// its place where the platform it runs on lacks a full one.
#pragma once

#include <windows.h>
#include <d3dcommon.h>

#include <cstddef>

// D3DCompile with the pipeline's fixed arguments.
HRESULT platformCompileHlsl(const char* source, size_t length, const char* profile, ID3DBlob** byteCode,
                            ID3DBlob** errors);
