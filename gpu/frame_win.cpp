// Per-frame use of the standing pipeline: desktop acquisition into the mip
// chain, the half-resolution read-back, the constants upload, draw and present.
#include "gpu/frame_win.h"

#include <cstring>

#include "base/log.h"
#include "base/settings.h"
#include "effects/effect_state.h"
#include "gpu/compositor.h"
#include "gpu/constants.h"
#include "gpu/pipeline_win.h"
#include "gpu/readback.h"
#include "gpu/taskbar_win.h"

namespace {

// The taskbar is topmost too; re-asserting our place this often keeps the
// overlay above it without fighting it every frame.
constexpr uint64_t ZOrderGuardIntervalMs = 120;

}  // namespace

bool acquireDesktopFrame(bool keepFrozenFrame) {
  GpuPipeline& g = gpuPipeline;
  // The frozen frame of screenshot mode stays in the capture texture.
  if (keepFrozenFrame) return g.frameReady;
  if (!g.duplication || !g.context) return false;

  DXGI_OUTDUPL_FRAME_INFO info;
  std::memset(&info, 0, sizeof(info));
  IDXGIResource* resource = nullptr;
  // Never wait: an unchanged desktop must not stall the tick.
  const HRESULT hr = g.duplication->AcquireNextFrame(0, &info, &resource);
  if (hr == DXGI_ERROR_WAIT_TIMEOUT) return true;
  if (hr == DXGI_ERROR_ACCESS_LOST) {
    writeLog("Desktop duplication access lost");
    return false;
  }
  if (FAILED(hr)) {
    logHresult("AcquireNextFrame", static_cast<int32_t>(hr));
    g.acquireFailCount += 1;
    return g.acquireFailCount <= 3;
  }

  ID3D11Texture2D* frame = nullptr;
  const HRESULT qi = resource ? resource->QueryInterface(__uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&frame))
                              : E_POINTER;
  if (SUCCEEDED(qi) && frame) {
    g.context->CopySubresourceRegion(g.captureTexture, 0, 0, 0, 0, frame, 0, nullptr);
    g.context->GenerateMips(g.captureSrv);
    g.frameReady = true;
    g.acquireFailCount = 0;
  } else {
    logHresult("Frame QI texture", static_cast<int32_t>(FAILED(qi) ? qi : E_NOINTERFACE));
    g.acquireFailCount += 1;
  }
  safeRelease(&frame);
  safeRelease(&resource);
  // Held only for the copy, so the desktop can move on.
  g.duplication->ReleaseFrame();
  return g.acquireFailCount <= 3;
}

bool readBackHalfResFrame(std::vector<uint32_t>& pixels) {
  GpuPipeline& g = gpuPipeline;
  if (!g.selectionStaging || !g.captureTexture || !g.context || !g.frameReady) return false;
  if (isEightBytePixelFormat(g.captureFormat)) return false;
  const uint32_t w = halfResExtent(g.outputRect.width);
  const uint32_t h = halfResExtent(g.outputRect.height);

  g.context->CopySubresourceRegion(g.selectionStaging, 0, 0, 0, 0, g.captureTexture, 1, nullptr);
  D3D11_MAPPED_SUBRESOURCE mapped;
  std::memset(&mapped, 0, sizeof(mapped));
  // Map waits for the copy to finish.
  if (FAILED(g.context->Map(g.selectionStaging, 0, D3D11_MAP_READ, 0, &mapped))) return false;
  const bool ok = mapped.pData && copyPitchedRows(mapped.pData, mapped.RowPitch, w, h, pixels);
  g.context->Unmap(g.selectionStaging, 0);
  return ok;
}

bool updateShaderConstants(uint64_t now, float lidAlpha) {
  GpuPipeline& g = gpuPipeline;
  if (!g.context || !g.constantBuffer) return false;
  D3D11_MAPPED_SUBRESOURCE mapped;
  std::memset(&mapped, 0, sizeof(mapped));
  const HRESULT hr = g.context->Map(g.constantBuffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
  if (FAILED(hr)) {
    logHresult("Map constants", static_cast<int32_t>(hr));
    return false;
  }
  CompositorConstants image;
  buildCompositorConstants(effectState, settings, g.outputRect, now, lidAlpha, image);
  // Written once, front to back, never read: the memory may be write-combined.
  std::memcpy(mapped.pData, &image, sizeof(image));
  g.context->Unmap(g.constantBuffer, 0);
  return true;
}

PresentResult renderAndPresent(uint64_t now, float lidAlpha, const PresentTarget& target) {
  GpuPipeline& g = gpuPipeline;
  PresentResult result;
  if (!g.frameReady || !g.gpuReady) return result;
  if (!updateShaderConstants(now, lidAlpha)) return result;

  ID3D11DeviceContext* ctx = g.context;
  D3D11_VIEWPORT vp;
  vp.TopLeftX = 0.0f;
  vp.TopLeftY = 0.0f;
  vp.Width = static_cast<float>(g.outputRect.width);
  vp.Height = static_cast<float>(g.outputRect.height);
  vp.MinDepth = 0.0f;
  vp.MaxDepth = 1.0f;
  ctx->RSSetViewports(1, &vp);
  ctx->IASetInputLayout(nullptr);
  ctx->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  ctx->VSSetShader(g.vertexShader, nullptr, 0);
  ctx->VSSetConstantBuffers(0, 1, &g.constantBuffer);
  ctx->PSSetConstantBuffers(0, 1, &g.constantBuffer);
  ctx->PSSetSamplers(0, 1, &g.sampler);
  ctx->OMSetRenderTargets(1, &g.backBufferRtv, nullptr);
  ctx->PSSetShader(g.compositorShader, nullptr, 0);
  ctx->PSSetShaderResources(0, 1, &g.captureSrv);
  ctx->Draw(3, 0);
  // The next frame's copy and GenerateMips write this texture.
  ID3D11ShaderResourceView* none = nullptr;
  ctx->PSSetShaderResources(0, 1, &none);

  // The very first present must not wait for a vertical blank of a window
  // that is not shown yet.
  const HRESULT hr = g.swapChain->Present(target.visible ? 1 : 0, 0);
  if (FAILED(hr)) {
    logHresult("Present", static_cast<int32_t>(hr));
    g.presentFailCount += 1;
    return result;
  }
  g.presentFailCount = 0;
  result.presented = true;

  const HWND window = static_cast<HWND>(target.window);
  if (!target.visible) {
    ShowWindow(window, SW_SHOWNOACTIVATE);
    SetWindowPos(window, HWND_TOPMOST, g.outputRect.left, g.outputRect.top, g.outputRect.width, g.outputRect.height,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    result.shown = true;
    g.lastZOrderGuardAt = 0;
    writeLog("Overlay visible: full-monitor compositor including taskbar region");
  }

  if (!target.screenshotMode && window && now - g.lastZOrderGuardAt >= ZOrderGuardIntervalMs) {
    g.lastZOrderGuardAt = now;
    const HWND taskbar = platformFindTaskbar();
    if (taskbar != static_cast<HWND>(g.taskbarWindow)) {
      g.taskbarWindow = taskbar;
      if (taskbar) writeLog("TASKBAR detected; overlay z-order guard active");
    }
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  }
  return result;
}
