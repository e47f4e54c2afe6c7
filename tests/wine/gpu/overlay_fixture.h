// What the tests of the pipeline glue start from: an empty pipeline and an
// overlay window of their own with capture exclusion granted (Wine has none;
// the pipeline only asks for the flag), and what they end with: everything
// released. Also a test picture whose mip 1 is known exactly.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

#include "app/app_shell.h"
#include "effects/effect_state.h"
#include "app/overlay_pipeline_win.h"
#include "gpu/compositor.h"
#include "gpu/pipeline_win.h"
#include "standins.h"

namespace standin {

inline uint32_t blockColour(uint32_t bx, uint32_t by) {
  return 0xFF000000u | ((bx * 7u) & 0xFF) << 16 | ((by * 5u) & 0xFF) << 8 | ((bx + by) & 0xFF);
}

// A picture of w x h texels in 2 x 2 blocks of one colour each, so that
// texel (x, y) of its mip 1 is blockColour(x, y).
inline std::vector<uint32_t> blockPicture(UINT w, UINT h) {
  std::vector<uint32_t> texels(size_t(w) * h);
  for (UINT y = 0; y < h; ++y)
    for (UINT x = 0; x < w; ++x) texels[size_t(y) * w + x] = blockColour(x / 2, y / 2);
  return texels;
}

class OverlayPipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"HalcyraGpuTestOverlay";
    RegisterClassW(&wc);
    window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, 0, 0, 100, 100,
                              nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
    appShell = AppShell{};
    appShell.overlayWindow = window_;
    appShell.excludedFromCapture = true;
    gpuPipeline = GpuPipeline{};
    effectState = EffectState{};
  }
  void TearDown() override {
    releaseOverlayPipeline();
    releaseFrame();
    DestroyWindow(window_);
  }

  // The frame the stand-in duplication hands out: these texels (w x h, rows
  // from the top), on the pipeline's device.
  void setFrame(const std::vector<uint32_t>& texels, UINT w, UINT h) {
    releaseFrame();
    D3D11_TEXTURE2D_DESC td = {};
    td.Width = w;
    td.Height = h;
    td.MipLevels = 1;
    td.ArraySize = 1;
    td.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    td.SampleDesc.Count = 1;
    td.Usage = D3D11_USAGE_DEFAULT;
    D3D11_SUBRESOURCE_DATA data = {texels.data(), w * 4, 0};
    ASSERT_EQ(gpuPipeline.device->CreateTexture2D(&td, &data, &control.frame), S_OK);
  }

  HWND window_ = nullptr;

 private:
  static void releaseFrame() {
    if (control.frame) control.frame->Release();
    control.frame = nullptr;
  }
};

}  // namespace standin
