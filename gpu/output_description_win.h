// The chosen output's description as the pipeline reads it; a test build
// links a stand-in in its place to report a turned monitor, which no
// virtual display it runs on can be.
#pragma once

#include <windows.h>
#include <dxgi.h>

// IDXGIOutput::GetDesc.
HRESULT platformOutputDescription(IDXGIOutput* output, DXGI_OUTPUT_DESC* desc);
