// Glue-only declarations of the GPU pipeline: the release helper, the shader
// compiler wrapper and the two platform entry points that the pipeline reaches
// through free functions (so that a test build can link its own in their
// place where the platform it runs on lacks them).
#pragma once

#include <windows.h>
#include <d3d11.h>
#include <d3dcommon.h>
#include <dxgi1_2.h>

struct GpuPipeline;

// Finds, on g.factory, the adapter and output whose monitor is `monitor` and
// stores both in g with the reference the enumeration gave; leaves both null
// when none matches. A repeating enumeration error ends the search after 16
// adapters and 16 outputs per adapter.
void findOutputForMonitor(GpuPipeline& g, HMONITOR monitor);

// The one way an interface pointer of the pipeline is let go.
template <class T>
void safeRelease(T** p) {
  if (p && *p) {
    (*p)->Release();
    *p = nullptr;
  }
}

// Compiles one HLSL text (NUL-terminated) with entry point "main". On success
// *byteCode holds the byte code, which the caller releases. A compiler error
// text is logged as it came.
HRESULT compileShader(const char* source, const char* profile, ID3DBlob** byteCode);

// D3DCompile with the pipeline's fixed arguments (compile_win.cpp).
HRESULT platformCompileHlsl(const char* source, size_t length, const char* profile, ID3DBlob** byteCode,
                            ID3DBlob** errors);
// IDXGIOutput1::DuplicateOutput (duplication_win.cpp).
HRESULT platformDuplicateOutput(IDXGIOutput1* output, ID3D11Device* device, IDXGIOutputDuplication** duplication);
