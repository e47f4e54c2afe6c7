// Building and releasing the GPU pipeline, and the glue's shared helpers.
#pragma once

#include <windows.h>
#include <d3d11.h>
#include <d3dcommon.h>
#include <dxgi1_2.h>

#include "gpu/compositor.h"

// Builds the whole pipeline on the output under the cursor, or nothing, and
// places the overlay window over that output (still hidden). The build is
// refused while the window is not excluded from capture, and on an output
// that is turned (portrait or flipped). True when a pipeline stands
// (already, or built by this call).
bool initGpuPipeline(void* overlayWindow, bool excludedFromCapture);

// Releases the whole GPU pipeline and what the effect keeps of it. Hiding
// the overlay is its owner's part.
void releaseGpuResources();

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
