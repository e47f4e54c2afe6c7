// Desktop duplication as the pipeline calls it; a test build links a
// stand-in in its place where the platform it runs on lacks it.
#pragma once

#include <windows.h>
#include <d3d11.h>
#include <dxgi1_2.h>

// IDXGIOutput1::DuplicateOutput.
HRESULT platformDuplicateOutput(IDXGIOutput1* output, ID3D11Device* device, IDXGIOutputDuplication** duplication);
