/*
 * Supplies the shell's hideOverlay, a shared Control block that tests set and read, a captured
 * log, and the duplication and output-description entry points the pipeline calls. reset() clears
 * Control and the log and sends every writeLog text into logLines. platformDuplicateOutput counts
 * each call and returns either Control.duplicateResult or a FakeDuplication whose GetDesc reports
 * Control's mode and rotation and whose AcquireNextFrame follows Control.script. Frames it hands
 * out are FakeResource objects counted in heldFrames. When the duplication's last reference goes,
 * it records which gpuPipeline members were already cleared, so tests can check the order of
 * release.
 */
#include "standins.h"

#include <cstring>

#include "app/app_shell.h"
#include "base/log.h"
#include "base/settings.h"
#include "com_standin.h"
#include "gpu/compositor.h"
#include "gpu/duplication_win.h"
#include "gpu/output_description_win.h"
#include "gpu/pipeline_win.h"

// The application shell's pieces that the glue calls.
Settings settings;

// Counts the call before hiding, so tests can tell a hide from a window that was never shown, and
// logs "Overlay hidden" for tests that count that line.
void hideOverlay() {
  standin::control.hideOverlayCalls += 1;
  ShowWindow(static_cast<HWND>(appShell.overlayWindow), SW_HIDE);
  appShell.overlayVisible = false;
  writeLog("Overlay hidden");
}

namespace standin {

Control control;

// A function-local static, built on first use, so it exists before any log text is appended to it.
std::vector<std::string>& logLines() {
  static std::vector<std::string> lines;
  return lines;
}

// Counts whole-line matches only; a line that merely contains text is not counted.
int countLog(const std::string& text) {
  int n = 0;
  for (const auto& l : logLines()) n += l == text;
  return n;
}

bool logHas(const std::string& text) { return countLog(text) > 0; }

// Zeroes every counter, rotation and script, and empties the log, then installs a sink that
// appends each logged text to logLines.
void reset() {
  control = Control{};
  logLines().clear();
  setLogSink([](const char* text) { logLines().emplace_back(text); });
}

namespace {

// A frame resource that is not a texture, or a texture's stand-in wrapper.
class FakeResource : public DxgiObject<IDXGIResource> {
 public:
  // The AddRef keeps the texture alive while the frame is held; heldFrames goes up here and down
  // in onLastRelease, so a frame never released leaves it above zero.
  explicit FakeResource(ID3D11Texture2D* texture) : texture_(texture) {
    if (texture_) texture_->AddRef();
    control.heldFrames += 1;
  }
  // Only a texture query with a texture present is forwarded, so the caller gets the texture
  // itself with its own reference; with a null texture the query goes to the base class.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == __uuidof(ID3D11Texture2D) && texture_) return texture_->QueryInterface(riid, out);
    return DxgiObject::QueryInterface(riid, out);
  }
  HRESULT STDMETHODCALLTYPE GetDevice(REFIID, void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSharedHandle(HANDLE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetUsage(DXGI_USAGE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetEvictionPriority(UINT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetEvictionPriority(UINT*) override { return E_NOTIMPL; }

 private:
  void onLastRelease() override {
    if (texture_) texture_->Release();
    control.heldFrames -= 1;
  }

  ID3D11Texture2D* texture_;
};

// Desktop duplication as the pipeline uses it: a mode description, frames
// on demand, and ReleaseFrame.
class FakeDuplication : public DxgiObject<IDXGIOutputDuplication> {
 public:
  // The memset leaves every field not set here at zero; Rotation comes from control.rotation, not
  // from outputRotation.
  void STDMETHODCALLTYPE GetDesc(DXGI_OUTDUPL_DESC* desc) override {
    std::memset(desc, 0, sizeof(*desc));
    desc->ModeDesc.Width = control.modeWidth;
    desc->ModeDesc.Height = control.modeHeight;
    desc->ModeDesc.Format = control.modeFormat;
    desc->Rotation = control.rotation;
  }
  HRESULT STDMETHODCALLTYPE AcquireNextFrame(UINT timeout, DXGI_OUTDUPL_FRAME_INFO* info,
                                             IDXGIResource** resource) override {
    // Each call takes one scripted outcome off the front; an empty script means a timeout, and the
    // resource stays null on every failure.
    control.acquireCalls += 1;
    control.lastTimeout = timeout;
    *resource = nullptr;
    Acquire next = Acquire::Timeout;
    if (!control.script.empty()) {
      next = control.script.front();
      control.script.pop_front();
    }
    switch (next) {
      case Acquire::Timeout: return DXGI_ERROR_WAIT_TIMEOUT;
      case Acquire::AccessLost: return DXGI_ERROR_ACCESS_LOST;
      case Acquire::Fail: return DXGI_ERROR_INVALID_CALL;
      // With control.frame null this hands out the same texture-less resource as NotATexture.
      case Acquire::Frame: *resource = new FakeResource(control.frame); break;
      case Acquire::NotATexture: *resource = new FakeResource(nullptr); break;
    }
    // Reached only on success; one accumulated frame is reported for any handed-out resource.
    if (info) info->AccumulatedFrames = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrameDirtyRects(UINT, RECT*, UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameMoveRects(UINT, DXGI_OUTDUPL_MOVE_RECT*, UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFramePointerShape(UINT, void*, UINT*, DXGI_OUTDUPL_POINTER_SHAPE_INFO*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE MapDesktopSurface(DXGI_MAPPED_RECT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnMapDesktopSurface() override { return E_NOTIMPL; }
  // Counted on every call, whether or not a frame is held.
  HRESULT STDMETHODCALLTYPE ReleaseFrame() override {
    control.releaseFrameCalls += 1;
    return S_OK;
  }

 private:
  // Each flag is read at the moment of the last release: for example, swapChainGoneFirst is true
  // only if gpuPipeline.swapChain was already null then.
  void onLastRelease() override {
    control.duplicationDestroyed = true;
    control.swapChainGoneFirst = gpuPipeline.swapChain == nullptr;
    control.textureGoneFirst = gpuPipeline.captureTexture == nullptr && gpuPipeline.constantBuffer == nullptr;
    control.deviceStillThere = gpuPipeline.device != nullptr && gpuPipeline.output1 != nullptr;
  }
};

}  // namespace
}  // namespace standin

// The call is counted and the out pointer cleared even when control.duplicateResult makes it fail.
HRESULT platformDuplicateOutput(IDXGIOutput1*, ID3D11Device*, IDXGIOutputDuplication** duplication) {
  standin::control.duplicateCalls += 1;
  *duplication = nullptr;
  if (FAILED(standin::control.duplicateResult)) return standin::control.duplicateResult;
  *duplication = new standin::FakeDuplication();
  return S_OK;
}

// Wine's own description of the output, with the turn the test gives it: no
// virtual display here can be turned.
HRESULT platformOutputDescription(IDXGIOutput* output, DXGI_OUTPUT_DESC* desc) {
  // Counted per read; Rotation is overwritten with the test's value whatever GetDesc returned.
  standin::control.outputDescriptions += 1;
  const HRESULT hr = output->GetDesc(desc);
  desc->Rotation = standin::control.outputRotation;
  return hr;
}
