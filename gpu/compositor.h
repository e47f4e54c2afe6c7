// The GPU compositor: the DXGI and Direct3D 11 pipeline on the monitor under
// the cursor, frame acquisition, the half-resolution read-back, the constants
// and the present. The record is readable by platform-free code; only the glue
// (gpu/*_win.cpp) includes the Windows headers and calls through the
// interface pointers.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry.h"
#include "effects/capture_view.h"

struct IDXGIFactory1;
struct IDXGIAdapter1;
struct IDXGIOutput;
struct IDXGIOutput1;
struct IDXGIOutputDuplication;
struct IDXGISwapChain;
struct ID3D11Device;
struct ID3D11DeviceContext;
struct ID3D11RenderTargetView;
struct ID3D11Texture2D;
struct ID3D11ShaderResourceView;
struct ID3D11VertexShader;
struct ID3D11PixelShader;
struct ID3D11SamplerState;
struct ID3D11Buffer;

struct GpuPipeline {
  // Objects, in the order a build creates them. Each holds one reference of
  // its own and is let go only by releaseGpuResources.
  IDXGIFactory1* factory = nullptr;
  IDXGIAdapter1* adapter = nullptr;
  IDXGIOutput* output = nullptr;
  IDXGIOutput1* output1 = nullptr;
  ID3D11Device* device = nullptr;
  ID3D11DeviceContext* context = nullptr;
  IDXGIOutputDuplication* duplication = nullptr;
  IDXGISwapChain* swapChain = nullptr;
  ID3D11RenderTargetView* backBufferRtv = nullptr;
  ID3D11Texture2D* captureTexture = nullptr;       // mip 0 = latest frame, full chain
  ID3D11ShaderResourceView* captureSrv = nullptr;  // all mips
  ID3D11Texture2D* motionStaging[2] = {nullptr, nullptr};  // 4 x 4, CPU read
  ID3D11Texture2D* selectionStaging = nullptr;     // size of mip 1, CPU read
  ID3D11VertexShader* vertexShader = nullptr;
  ID3D11PixelShader* compositorShader = nullptr;
  ID3D11SamplerState* sampler = nullptr;
  ID3D11Buffer* constantBuffer = nullptr;          // CompositorConstants

  // Values. A release leaves outputRect, the mode, captureFormat, the three
  // counters, gpuRetryAt, taskbarWindow and lastZOrderGuardAt untouched.
  OutputRect outputRect;
  uint32_t modeWidth = 0;
  uint32_t modeHeight = 0;
  uint32_t captureFormat = 0;  // DXGI_FORMAT
  bool gpuReady = false;
  bool frameReady = false;
  uint32_t acquireFailCount = 0;
  uint32_t gpuFailCount = 0;
  uint32_t presentFailCount = 0;
  uint64_t gpuRetryAt = 0;
  void* taskbarWindow = nullptr;  // HWND
  uint64_t lastZOrderGuardAt = 0;
};

// The process-wide pipeline.
extern GpuPipeline gpuPipeline;

// What the engine's read-back steps see of the pipeline.
CaptureView captureView(const GpuPipeline& g);

// Builds the whole pipeline on the output under the cursor, or nothing, and
// places the overlay window over that output (still hidden). The build is
// refused while the window is not excluded from capture, and on an output
// that is turned (portrait or flipped). True when a pipeline stands
// (already, or built by this call).
bool initGpuPipeline(void* overlayWindow, bool excludedFromCapture);

// Releases the whole GPU pipeline and what the effect keeps of it. Hiding
// the overlay is its owner's part.
void releaseGpuResources();

// Takes the newest desktop image, if any, into mip 0 of the capture texture
// and regenerates its mips. While keepFrozenFrame (screenshot mode) nothing
// new is taken, and the answer is whether a frame is held. False when the
// pipeline must be rebuilt.
bool acquireDesktopFrame(bool keepFrozenFrame);

// Mip 1 of the capture texture, row by row (w = width / 2, or 1 when width
// is 3 or less; h likewise). The array is replaced only on success.
bool readBackHalfResFrame(std::vector<uint32_t>& pixels);

// The overlay window a frame is presented into, as its owner sees it now.
struct PresentTarget {
  void* window = nullptr;       // HWND
  bool visible = false;         // shown by an earlier present
  bool screenshotMode = false;  // the z-order guard rests while it runs
};
struct PresentResult {
  bool presented = false;
  bool shown = false;  // this present showed the hidden window
};
// Fills the constants, draws the compositor and presents. now is the frame's
// tick, lidAlpha the lid effect's strength (0 when none runs). The first
// successful present shows the window over the output.
PresentResult renderAndPresent(uint64_t now, float lidAlpha, const PresentTarget& target);

// Builds CompositorConstants from the effect state and settings and uploads
// it into the constant buffer. False (logged) when mapping failed.
bool updateShaderConstants(uint64_t now, float lidAlpha);

// Failed attempts in a row that are worth a log line: the 1st, the 8th, the
// 16th ... A run of failures that repeats every retry must not flood the log.
inline bool logsFailedAttempt(uint32_t attempt) { return attempt == 1 || attempt % 8 == 0; }

