// Builds and releases the DXGI / Direct3D 11 pipeline on the monitor under
// the cursor: all of it, or nothing.
#include <cfloat>
#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "effects/effect_state.h"
#include "gpu/compositor.h"
#include "gpu/constants.h"
#include "gpu/compile_win.h"
#include "gpu/duplication_win.h"
#include "gpu/output_description_win.h"
#include "gpu/output_rotation.h"
#include "gpu/pipeline_win.h"
#include "gpu/shader_text.h"

namespace {

// A repeating enumeration error must not spin the UI thread forever.
constexpr UINT MaxAdapters = 16;
constexpr UINT MaxOutputsPerAdapter = 16;

// Lets the static check below compare the enum values with the logic's plain integers at compile
// time.
constexpr uint32_t dxgiValue(DXGI_MODE_ROTATION r) { return static_cast<uint32_t>(r); }
static_assert(DxgiRotationUnspecified == dxgiValue(DXGI_MODE_ROTATION_UNSPECIFIED) &&
                  DxgiRotationIdentity == dxgiValue(DXGI_MODE_ROTATION_IDENTITY) &&
                  DxgiRotation90 == dxgiValue(DXGI_MODE_ROTATION_ROTATE90) &&
                  DxgiRotation180 == dxgiValue(DXGI_MODE_ROTATION_ROTATE180) &&
                  DxgiRotation270 == dxgiValue(DXGI_MODE_ROTATION_ROTATE270),
              "the logic's rotation values are DXGI's");

// Every failed step after the device exists ends here, so a build that fails part way leaves no
// resources behind.
bool fail(const char* step, HRESULT hr) {
  logHresult(step, static_cast<int32_t>(hr));
  releaseGpuResources();
  return false;
}

// Always returns false, so a caller can return its result directly and the whole build is thrown
// away.
bool refuseTurnedOutput(const GpuPipeline& g, uint32_t rotation) {
  // The monitor stays turned while the cursor rests on it, and the build is
  // retried all along: only the attempts the series logs get the line.
  if (logsFailedAttempt(g.gpuFailCount + 1)) writeLog(rotatedOutputLine(rotation).c_str());
  releaseGpuResources();
  return false;
}

}  // namespace

// Needs g.factory. On a match, the references to both the adapter and the output pass to g. Every
// other adapter and output is released. Adapters that fail to enumerate are skipped, and the
// search ends at the first DXGI_ERROR_NOT_FOUND or after the caps.
void findOutputForMonitor(GpuPipeline& g, HMONITOR monitor) {
  for (UINT a = 0; a < MaxAdapters; ++a) {
    IDXGIAdapter1* adapter = nullptr;
    HRESULT hr = g.factory->EnumAdapters1(a, &adapter);
    if (hr == DXGI_ERROR_NOT_FOUND) return;
    if (FAILED(hr) || !adapter) continue;
    for (UINT o = 0; o < MaxOutputsPerAdapter; ++o) {
      IDXGIOutput* output = nullptr;
      hr = adapter->EnumOutputs(o, &output);
      if (hr == DXGI_ERROR_NOT_FOUND) break;
      if (FAILED(hr) || !output) continue;
      DXGI_OUTPUT_DESC desc;
      std::memset(&desc, 0, sizeof(desc));
      // If GetDesc fails, desc stays zeroed and its null Monitor cannot match, because
      // MonitorFromPoint with a default to the primary monitor always returns a monitor.
      output->GetDesc(&desc);
      if (desc.Monitor == monitor) {
        g.adapter = adapter;
        g.output = output;
        return;
      }
      safeRelease(&output);
    }
    safeRelease(&adapter);
  }
}

namespace {

// The adapter's name in UTF-8, shortened at a character boundary to fit
// `size` bytes with its terminator.
void adapterName(IDXGIAdapter1* adapter, char* out, size_t size) {
  out[0] = '\0';
  DXGI_ADAPTER_DESC1 desc;
  std::memset(&desc, 0, sizeof(desc));
  adapter->GetDesc1(&desc);
  // Forcing the last element to a terminator lets the -1 length below stop inside the array,
  // whatever the driver filled in.
  desc.Description[sizeof(desc.Description) / sizeof(desc.Description[0]) - 1] = L'\0';
  char wide[512] = {};
  // The 128 UTF-16 units of Description need at most 384 UTF-8 bytes, so the 512-byte buffer holds
  // any name.
  if (WideCharToMultiByte(CP_UTF8, 0, desc.Description, -1, wide, sizeof(wide), nullptr, nullptr) <= 0) return;
  size_t n = std::strlen(wide);
  if (n >= size) {
    // Bytes of the form 10xxxxxx continue a character. Stepping back past them makes the cut land
    // on the lead byte of a character, so that partial character is dropped: with size 160, a
    // three-byte character starting at byte 158 is cut at 158, not 159.
    n = size - 1;
    while (n > 0 && (static_cast<unsigned char>(wide[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(out, wide, n);
  out[n] = '\0';
}

HRESULT createTexture(ID3D11Device* device, UINT width, UINT height, UINT mips, D3D11_USAGE usage, UINT bind,
                      UINT cpu, UINT misc, DXGI_FORMAT format, ID3D11Texture2D** out) {
  D3D11_TEXTURE2D_DESC td;
  std::memset(&td, 0, sizeof(td));
  td.Width = width;
  td.Height = height;
  // A mips of 0 asks Direct3D for the full chain down to 1 x 1.
  td.MipLevels = mips;
  td.ArraySize = 1;
  td.Format = format;
  td.SampleDesc.Count = 1;
  td.Usage = usage;
  td.BindFlags = bind;
  td.CPUAccessFlags = cpu;
  td.MiscFlags = misc;
  return device->CreateTexture2D(&td, nullptr, out);
}

}  // namespace

// Returns the compiler's HRESULT unchanged. The error text, if any, goes to the log, and the error
// blob is released either way.
HRESULT compileShader(const char* source, const char* profile, ID3DBlob** byteCode) {
  ID3DBlob* errors = nullptr;
  const HRESULT hr = platformCompileHlsl(source, std::strlen(source), profile, byteCode, &errors);
  if (FAILED(hr) && errors) {
    // The blob's text is not sure to end in a NUL; copy it with one.
    const char* text = static_cast<const char*>(errors->GetBufferPointer());
    const size_t size = errors->GetBufferSize();
    std::string message(text ? text : "", text ? strnlen(text, size) : 0);
    writeLog(message.c_str());
  }
  safeRelease(&errors);
  return hr;
}

bool initGpuPipeline(void* overlayWindow, bool excludedFromCapture) {
  GpuPipeline& g = gpuPipeline;
  // A ready pipeline is kept as it is. Otherwise any remains of an earlier attempt are released
  // first, so every build starts from nothing.
  if (g.gpuReady) return true;
  releaseGpuResources();
  // Without capture exclusion, the duplication would see the overlay itself.
  if (!excludedFromCapture) {
    writeLog("GPU init refused: WDA_EXCLUDEFROMCAPTURE not active");
    return false;
  }

  HRESULT hr = CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&g.factory));
  if (FAILED(hr)) {
    g.factory = nullptr;
    logHresult("CreateDXGIFactory1", static_cast<int32_t>(hr));
    return false;
  }

  POINT cursor = {0, 0};
  // A failed cursor query falls back to the origin, and MonitorFromPoint then still yields a
  // monitor, the primary one at worst.
  if (!GetCursorPos(&cursor)) cursor = POINT{0, 0};
  const HMONITOR monitor = MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY);

  findOutputForMonitor(g, monitor);
  if (!g.adapter || !g.output) {
    // The factory alone stays until the next release.
    safeRelease(&g.output);
    safeRelease(&g.adapter);
    writeLog("Cursor DXGI output not found");
    return false;
  }

  DXGI_OUTPUT_DESC outDesc;
  std::memset(&outDesc, 0, sizeof(outDesc));
  platformOutputDescription(g.output, &outDesc);
  g.outputRect.left = outDesc.DesktopCoordinates.left;
  g.outputRect.top = outDesc.DesktopCoordinates.top;
  // Width and height come from desktop coordinates here only for the log line. They are replaced
  // below by the duplication's mode size.
  g.outputRect.width = outDesc.DesktopCoordinates.right - outDesc.DesktopCoordinates.left;
  g.outputRect.height = outDesc.DesktopCoordinates.bottom - outDesc.DesktopCoordinates.top;

  char name[160];
  adapterName(g.adapter, name, sizeof(name));
  char line[256];
  std::snprintf(line, sizeof(line), "DXGI output %dx%d at %d,%d adapter=%s", static_cast<int>(g.outputRect.width),
                static_cast<int>(g.outputRect.height), static_cast<int>(g.outputRect.left),
                static_cast<int>(g.outputRect.top), name);
  // Only the first attempt of a series: retries would flood the log.
  if (g.gpuFailCount == 0) writeLog(line);

  // A turned monitor is refused here, before a device and a duplication are
  // made only to be thrown away on every retry while the cursor rests on it.
  const uint32_t outputRotation = static_cast<uint32_t>(outDesc.Rotation);
  if (!overlayCoversRotation(outputRotation)) return refuseTurnedOutput(g, outputRotation);

  const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1};
  D3D_FEATURE_LEVEL achieved = D3D_FEATURE_LEVEL_10_1;
  // The count 3 must match the levels array. A feature level of 10_1 is the floor, which is why
  // the shaders compile for the 4_0 profiles.
  hr = D3D11CreateDevice(g.adapter, D3D_DRIVER_TYPE_UNKNOWN, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, levels, 3,
                         D3D11_SDK_VERSION, &g.device, &achieved, &g.context);
  if (FAILED(hr)) return fail("D3D11CreateDevice", hr);

  hr = g.output->QueryInterface(__uuidof(IDXGIOutput1), reinterpret_cast<void**>(&g.output1));
  if (FAILED(hr)) {
    g.output1 = nullptr;
    return fail("QI IDXGIOutput1", hr);
  }

  hr = platformDuplicateOutput(g.output1, g.device, &g.duplication);
  if (FAILED(hr)) {
    g.duplication = nullptr;
    // Denied duplication repeats while a secure desktop is up; this attempt,
    // if it fails, is failure gpuFailCount + 1 of the series.
    if (hr == E_ACCESSDENIED && !logsFailedAttempt(g.gpuFailCount + 1)) {
      releaseGpuResources();
      return false;
    }
    return fail("DuplicateOutput", hr);
  }

  DXGI_OUTDUPL_DESC dupDesc;
  std::memset(&dupDesc, 0, sizeof(dupDesc));
  // The later steps read this description's rotation, mode size and format.
  g.duplication->GetDesc(&dupDesc);
  // The duplication tells of the turn too, should the output have been turned
  // between its description and the duplication.
  const uint32_t rotation = static_cast<uint32_t>(dupDesc.Rotation);
  if (!overlayCoversRotation(rotation)) return refuseTurnedOutput(g, rotation);
  g.modeWidth = dupDesc.ModeDesc.Width;
  g.modeHeight = dupDesc.ModeDesc.Height;
  g.captureFormat = static_cast<uint32_t>(dupDesc.ModeDesc.Format);
  // The mode size in pixels becomes the output size, so the swap chain, the capture texture and
  // the viewport all match the duplicated surface.
  g.outputRect.width = static_cast<int32_t>(g.modeWidth);
  g.outputRect.height = static_cast<int32_t>(g.modeHeight);
  const UINT width = g.modeWidth;
  const UINT height = g.modeHeight;
  const DXGI_FORMAT format = static_cast<DXGI_FORMAT>(g.captureFormat);
  const HWND window = static_cast<HWND>(overlayWindow);

  // Shown only after the first successful present.
  SetWindowPos(window, HWND_TOPMOST, g.outputRect.left, g.outputRect.top, g.outputRect.width, g.outputRect.height,
               SWP_NOACTIVATE | SWP_NOOWNERZORDER);

  // The back buffer takes the capture format, so the compositor writes in the same format it
  // samples.
  DXGI_SWAP_CHAIN_DESC sd;
  std::memset(&sd, 0, sizeof(sd));
  sd.BufferDesc.Width = width;
  sd.BufferDesc.Height = height;
  sd.BufferDesc.Format = format;
  sd.SampleDesc.Count = 1;
  sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  sd.BufferCount = 2;
  sd.OutputWindow = window;
  sd.Windowed = TRUE;
  sd.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
  sd.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
  hr = g.factory->CreateSwapChain(g.device, &sd, &g.swapChain);
  if (FAILED(hr)) {
    g.swapChain = nullptr;
    return fail("CreateSwapChain", hr);
  }
  // Stops DXGI from reacting to window changes and Alt+Enter on the overlay window.
  g.factory->MakeWindowAssociation(window, DXGI_MWA_NO_WINDOW_CHANGES | DXGI_MWA_NO_ALT_ENTER);

  ID3D11Texture2D* backBuffer = nullptr;
  hr = g.swapChain->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&backBuffer));
  if (SUCCEEDED(hr)) hr = g.device->CreateRenderTargetView(backBuffer, nullptr, &g.backBufferRtv);
  safeRelease(&backBuffer);
  if (FAILED(hr)) {
    g.backBufferRtv = nullptr;
    return fail("Backbuffer RTV", hr);
  }

  UINT support = 0;
  g.device->CheckFormatSupport(format, &support);
  // acquireDesktopFrame calls GenerateMips on every new frame, and that needs this support for the
  // format.
  if (!(support & D3D11_FORMAT_SUPPORT_MIP_AUTOGEN)) {
    writeLog("Capture format lacks MIP_AUTOGEN");
    releaseGpuResources();
    return false;
  }

  // GenerateMips requires both the render-target binding and the GENERATE_MIPS flag on the texture
  // it fills.
  hr = createTexture(g.device, width, height, 0, D3D11_USAGE_DEFAULT,
                     D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET, 0, D3D11_RESOURCE_MISC_GENERATE_MIPS,
                     format, &g.captureTexture);
  if (SUCCEEDED(hr)) hr = g.device->CreateShaderResourceView(g.captureTexture, nullptr, &g.captureSrv);
  if (FAILED(hr)) return fail("Capture mip texture", hr);

  // Two staging textures let the motion probe copy into one while it reads the other.
  for (ID3D11Texture2D*& staging : g.motionStaging) {
    hr = createTexture(g.device, 4, 4, 1, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, format, &staging);
    if (FAILED(hr)) return fail("Motion staging texture", hr);
  }

  // Sized like mip 1 of the capture texture, which readBackHalfResFrame copies into it, so both
  // must use halfResExtent.
  hr = createTexture(g.device, halfResExtent(g.outputRect.width), halfResExtent(g.outputRect.height), 1,
                     D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, format, &g.selectionStaging);
  if (FAILED(hr)) return fail("Selection staging texture", hr);

  ID3DBlob* vsBlob = nullptr;
  ID3DBlob* psBlob = nullptr;
  hr = compileShader(fullscreenVsHlsl, "vs_4_0", &vsBlob);
  if (SUCCEEDED(hr)) hr = compileShader(compositorPsHlsl, "ps_4_0", &psBlob);
  if (FAILED(hr)) {
    safeRelease(&vsBlob);
    safeRelease(&psBlob);
    return fail("D3DCompile", hr);
  }
  // Both blobs exist here, because a failed compile has already returned.
  hr = g.device->CreateVertexShader(vsBlob->GetBufferPointer(), vsBlob->GetBufferSize(), nullptr, &g.vertexShader);
  if (SUCCEEDED(hr)) {
    hr = g.device->CreatePixelShader(psBlob->GetBufferPointer(), psBlob->GetBufferSize(), nullptr,
                                     &g.compositorShader);
  }
  safeRelease(&vsBlob);
  safeRelease(&psBlob);
  if (FAILED(hr)) return fail("Create shaders", hr);

  D3D11_SAMPLER_DESC sam;
  std::memset(&sam, 0, sizeof(sam));
  // Linear filtering across mips and a MaxLOD of FLT_MAX let the compositor sample any level,
  // since its blur amounts are mip levels.
  sam.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
  sam.AddressU = D3D11_TEXTURE_ADDRESS_CLAMP;
  sam.AddressV = D3D11_TEXTURE_ADDRESS_CLAMP;
  sam.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
  // 0 is no defined comparison; NEVER is ignored by a non-comparison filter.
  sam.ComparisonFunc = D3D11_COMPARISON_NEVER;
  sam.MaxLOD = FLT_MAX;
  hr = g.device->CreateSamplerState(&sam, &g.sampler);
  if (FAILED(hr)) return fail("CreateSampler", hr);

  D3D11_BUFFER_DESC bd;
  std::memset(&bd, 0, sizeof(bd));
  // A constant buffer's size must be a multiple of 16. The static checks in constants.h fix it at
  // 1328 bytes, which is 83 registers.
  bd.ByteWidth = sizeof(CompositorConstants);
  bd.Usage = D3D11_USAGE_DYNAMIC;
  bd.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
  bd.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
  hr = g.device->CreateBuffer(&bd, nullptr, &g.constantBuffer);
  if (FAILED(hr)) return fail("CreateConstantBuffer", hr);

  // Set last, so renderAndPresent and the other users run only on a pipeline in which every step
  // succeeded.
  g.gpuReady = true;
  g.acquireFailCount = 0;
  g.presentFailCount = 0;
  writeLog("GPU pipeline ready");
  return true;
}

// Also called at the start of a build and after any failed step, so it must cope with any mix of
// held and missing pieces.
void releaseGpuResources() {
  GpuPipeline& g = gpuPipeline;
  g.gpuReady = false;
  g.frameReady = false;
  if (g.context) {
    // ClearState unbinds the shaders, views and buffers still set on the context before they are
    // released, and Flush hands the pending work to the driver.
    g.context->ClearState();
    g.context->Flush();
  }
  safeRelease(&g.constantBuffer);
  safeRelease(&g.sampler);
  safeRelease(&g.compositorShader);
  safeRelease(&g.vertexShader);
  safeRelease(&g.motionStaging[0]);
  safeRelease(&g.motionStaging[1]);
  safeRelease(&g.selectionStaging);
  safeRelease(&g.captureSrv);
  safeRelease(&g.captureTexture);
  safeRelease(&g.backBufferRtv);
  safeRelease(&g.swapChain);
  // The effect state is reset during the release, after the swap chain goes and before the
  // duplication does.
  resetEffectForPipelineRelease(effectState);
  safeRelease(&g.duplication);
  safeRelease(&g.output1);
  safeRelease(&g.output);
  safeRelease(&g.context);
  safeRelease(&g.device);
  safeRelease(&g.adapter);
  // The factory goes last, after everything that was created through it.
  safeRelease(&g.factory);
}
