// Counts the Direct3D 11 devices the pipeline makes. The test is linked with
// the linker wrapping D3D11CreateDevice, so the program's own call comes here
// first and goes on to Wine's Direct3D 11 unchanged.
#include <windows.h>
#include <d3d11.h>

#include "standins.h"

extern "C" {

HRESULT WINAPI __real_D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driver, HMODULE software, UINT flags,
                                        const D3D_FEATURE_LEVEL* levels, UINT levelCount, UINT sdkVersion,
                                        ID3D11Device** device, D3D_FEATURE_LEVEL* achieved,
                                        ID3D11DeviceContext** context);

HRESULT WINAPI __wrap_D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driver, HMODULE software, UINT flags,
                                        const D3D_FEATURE_LEVEL* levels, UINT levelCount, UINT sdkVersion,
                                        ID3D11Device** device, D3D_FEATURE_LEVEL* achieved,
                                        ID3D11DeviceContext** context) {
  standin::control.devicesMade += 1;
  return __real_D3D11CreateDevice(adapter, driver, software, flags, levels, levelCount, sdkVersion, device, achieved,
                                  context);
}

}  // extern "C"
