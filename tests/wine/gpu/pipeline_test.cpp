// The GPU pipeline glue on Wine's Direct3D 11: the build and its objects, the
// refusal without capture exclusion, failure logging and release, frame
// acquisition into the mip chain, the half-resolution read-back, the
// constants upload and the first present.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

#include "app/app_shell.h"
#include "effects/effect_state.h"
#include "app/overlay_pipeline_win.h"
#include "gpu/compositor.h"
#include "gpu/frame_win.h"
#include "gpu/constants.h"
#include "gpu/pipeline_win.h"
#include "gpu/shader_text.h"
#include "com_standin.h"
#include "overlay_fixture.h"
#include "standins.h"

using standin::Acquire;
using standin::blockColour;
using standin::control;

namespace {

// Adds makeFrame: a frame of the mode's size built from 2 x 2 blocks of one colour, so that once
// it is copied into the capture texture, mip 1 can be checked texel by texel against blockColour.
class GpuPipelineWine : public standin::OverlayPipelineTest {
 protected:
  // A desktop frame of the mode's size whose mip 1 is known exactly.
  void makeFrame() {
    const UINT w = control.modeWidth, h = control.modeHeight;
    setFrame(standin::blockPicture(w, h), w, h);
  }
};

// Without capture exclusion each build is refused and logged, two lines for two calls, but only
// the first call finds the overlay visible: its release hides it and clears overlayVisible, so the
// second release has nothing to hide and hideOverlayCalls stays at 1.
TEST_F(GpuPipelineWine, RefusesWithoutCaptureExclusionAndHidesAVisibleOverlay) {
  appShell.excludedFromCapture = false;
  appShell.overlayVisible = true;
  EXPECT_FALSE(initOverlayPipeline());
  EXPECT_FALSE(initOverlayPipeline());
  EXPECT_EQ(standin::countLog("GPU init refused: WDA_EXCLUDEFROMCAPTURE not active"), 2);
  EXPECT_EQ(control.hideOverlayCalls, 1) << "hidden through the release, once";
  EXPECT_FALSE(appShell.overlayVisible);
  EXPECT_EQ(gpuPipeline.factory, nullptr);
  EXPECT_FALSE(gpuPipeline.gpuReady);
}

// Builds against the default 1920 x 1080 output and checks every object and its description; the
// compiler records the texts it was handed, which must be the embedded fullscreenVsHlsl and
// compositorPsHlsl.
TEST_F(GpuPipelineWine, BuildsEveryObjectWithTheDescribedShapes) {
  ASSERT_TRUE(initOverlayPipeline()) << ::testing::PrintToString(standin::logLines());
  const GpuPipeline& g = gpuPipeline;
  EXPECT_TRUE(g.gpuReady);
  EXPECT_FALSE(g.frameReady);
  EXPECT_TRUE(standin::logHas("GPU pipeline ready"));
  EXPECT_EQ(control.vsSource, fullscreenVsHlsl) << "the embedded texts go to the compiler";
  EXPECT_EQ(control.psSource, compositorPsHlsl);
  ASSERT_FALSE(standin::logLines().empty());
  // rfind from position 0 returning 0 is a starts-with test: only the fixed prefix is compared,
  // whatever adapter name follows it.
  EXPECT_EQ(standin::logLines()[0].rfind("DXGI output 1920x1080 at 0,0 adapter=", 0), 0u) << standin::logLines()[0];
  for (const void* p : {(const void*)g.factory, (const void*)g.adapter, (const void*)g.output, (const void*)g.output1,
                        (const void*)g.device, (const void*)g.context, (const void*)g.duplication,
                        (const void*)g.swapChain, (const void*)g.backBufferRtv, (const void*)g.captureTexture,
                        (const void*)g.captureSrv, (const void*)g.motionStaging[0], (const void*)g.motionStaging[1],
                        (const void*)g.selectionStaging, (const void*)g.vertexShader, (const void*)g.compositorShader,
                        (const void*)g.sampler, (const void*)g.constantBuffer})
    EXPECT_NE(p, nullptr);
  EXPECT_EQ(g.outputRect.width, 1920);
  EXPECT_EQ(g.outputRect.height, 1080);
  EXPECT_EQ(g.captureFormat, uint32_t(DXGI_FORMAT_B8G8R8A8_UNORM));

  D3D11_TEXTURE2D_DESC td;
  g.captureTexture->GetDesc(&td);
  EXPECT_EQ(td.Width, 1920u);
  EXPECT_EQ(td.Height, 1080u);
  // 1920 halves as 960, 480, 240, 120, 60, 30, 15, 7, 3, 1: ten halvings plus the full size make
  // 11 levels.
  EXPECT_EQ(td.MipLevels, 11u) << "the complete chain down to 1 x 1";
  EXPECT_EQ(td.BindFlags, UINT(D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET));
  EXPECT_EQ(td.MiscFlags, UINT(D3D11_RESOURCE_MISC_GENERATE_MIPS));
  EXPECT_EQ(td.Usage, D3D11_USAGE_DEFAULT);
  for (ID3D11Texture2D* staging : g.motionStaging) {
    staging->GetDesc(&td);
    EXPECT_EQ(td.Width, 4u);
    EXPECT_EQ(td.Height, 4u);
    EXPECT_EQ(td.Usage, D3D11_USAGE_STAGING);
    EXPECT_EQ(td.CPUAccessFlags, UINT(D3D11_CPU_ACCESS_READ));
  }
  g.selectionStaging->GetDesc(&td);
  // Half the output in each direction, 1920 / 2 by 1080 / 2, the size of mip 1 that
  // readBackHalfResFrame copies out.
  EXPECT_EQ(td.Width, 960u);
  EXPECT_EQ(td.Height, 540u);
  EXPECT_EQ(td.MipLevels, 1u);
  EXPECT_EQ(td.Usage, D3D11_USAGE_STAGING);

  D3D11_BUFFER_DESC bd;
  g.constantBuffer->GetDesc(&bd);
  // 1328 bytes is 83 x 16, a multiple of 16 as Direct3D 11 requires of constant buffers; the
  // present test compares its contents with a CompositorConstants record.
  EXPECT_EQ(bd.ByteWidth, 1328u);
  EXPECT_EQ(bd.Usage, D3D11_USAGE_DYNAMIC);
  EXPECT_EQ(bd.BindFlags, UINT(D3D11_BIND_CONSTANT_BUFFER));
  EXPECT_EQ(bd.CPUAccessFlags, UINT(D3D11_CPU_ACCESS_WRITE));

  D3D11_SAMPLER_DESC sd;
  g.sampler->GetDesc(&sd);
  EXPECT_EQ(sd.Filter, D3D11_FILTER_MIN_MAG_MIP_LINEAR);
  EXPECT_EQ(sd.AddressU, D3D11_TEXTURE_ADDRESS_CLAMP);
  EXPECT_EQ(sd.AddressW, D3D11_TEXTURE_ADDRESS_CLAMP);
  EXPECT_EQ(sd.ComparisonFunc, D3D11_COMPARISON_NEVER);
  // MaxLOD at FLT_MAX and MinLOD at 0 leave every level of the 11-level chain reachable by the
  // sampler.
  EXPECT_EQ(sd.MaxLOD, FLT_MAX);
  EXPECT_EQ(sd.MinLOD, 0.0f);

  DXGI_SWAP_CHAIN_DESC scd;
  g.swapChain->GetDesc(&scd);
  EXPECT_EQ(scd.BufferDesc.Width, 1920u);
  EXPECT_EQ(scd.BufferDesc.Format, DXGI_FORMAT_B8G8R8A8_UNORM);
  EXPECT_EQ(scd.OutputWindow, window_);
  EXPECT_FALSE(IsWindowVisible(window_)) << "shown only after the first present";

  // A second call while it stands touches nothing and logs nothing.
  const size_t lines = standin::logLines().size();
  ID3D11Device* device = g.device;
  EXPECT_TRUE(initOverlayPipeline());
  EXPECT_EQ(g.device, device);
  EXPECT_EQ(standin::logLines().size(), lines);
}

// A mode of 1280 x 3 differs from the 1920 x 1080 desktop: the output rect and the selection
// staging follow the mode (1280 / 2 = 640 wide, 3 / 2 = 1 high in integer halving), while the
// adapter line keeps the desktop's size.
TEST_F(GpuPipelineWine, ModeSizeRulesOverTheDesktopSize) {
  control.modeWidth = 1280;
  control.modeHeight = 3;
  ASSERT_TRUE(initOverlayPipeline());
  EXPECT_EQ(gpuPipeline.outputRect.width, 1280);
  EXPECT_EQ(gpuPipeline.outputRect.height, 3);
  // The adapter name is copied from the first log line, so the check holds for whatever adapter
  // Wine reports.
  EXPECT_TRUE(standin::logHas("DXGI output 1920x1080 at 0,0 adapter=" +
                              standin::logLines()[0].substr(std::strlen("DXGI output 1920x1080 at 0,0 adapter="))))
      << "the adapter line shows the desktop's size";
  D3D11_TEXTURE2D_DESC td;
  gpuPipeline.selectionStaging->GetDesc(&td);
  EXPECT_EQ(td.Width, 640u);
  EXPECT_EQ(td.Height, 1u) << "3 pixels high gives 1";
}

// Fills the pipeline and effect state, releases, then checks three groups: the order of
// destruction recorded through control, the fields that survive (outputRect, gpuRetryAt,
// lastZOrderGuardAt) and the motion and pre-frame state that the release resets.
TEST_F(GpuPipelineWine, ReleaseOrderAndWhatSurvivesIt) {
  ASSERT_TRUE(initOverlayPipeline());
  const OutputRect rect = gpuPipeline.outputRect;
  gpuPipeline.gpuRetryAt = 777;
  gpuPipeline.lastZOrderGuardAt = 555;
  effectState.motion = MotionProbeState{1, 1, true, {}, true, 99, false};
  effectState.selection.preFrameWanted = true;
  effectState.selection.preFrameValid = true;
  effectState.selection.preFramePixels.assign(1000, 7u);
  // Capacity is taken after assigning 1000 texels so the check below can tell a clear, which keeps
  // the storage, from a shrink or swap that frees it.
  const size_t capacity = effectState.selection.preFramePixels.capacity();
  appShell.overlayVisible = true;

  releaseOverlayPipeline();
  EXPECT_EQ(control.hideOverlayCalls, 1);
  EXPECT_TRUE(standin::logHas("Overlay hidden"));
  EXPECT_TRUE(control.duplicationDestroyed);
  EXPECT_TRUE(control.swapChainGoneFirst) << "the swap chain goes before the duplication";
  EXPECT_TRUE(control.textureGoneFirst) << "textures and buffers go before the duplication";
  EXPECT_TRUE(control.deviceStillThere) << "the device and output1 go after the duplication";
  const GpuPipeline& g = gpuPipeline;
  EXPECT_FALSE(g.gpuReady);
  EXPECT_EQ(g.factory, nullptr);
  EXPECT_EQ(g.device, nullptr);
  EXPECT_EQ(g.context, nullptr);
  EXPECT_EQ(g.captureTexture, nullptr);
  EXPECT_EQ(g.outputRect.width, rect.width);
  EXPECT_EQ(g.outputRect.left, rect.left);
  EXPECT_EQ(g.gpuRetryAt, 777u);
  EXPECT_EQ(g.lastZOrderGuardAt, 555u);
  EXPECT_FALSE(effectState.motion.stagingPrimed);
  EXPECT_EQ(effectState.motion.stagingIndex, 0);
  EXPECT_FALSE(effectState.motion.baselineValid);
  EXPECT_EQ(effectState.motion.contentChangedAt, 0u);
  EXPECT_EQ(effectState.motion.lastProbeAt, 0u);
  EXPECT_FALSE(effectState.selection.preFrameWanted);
  EXPECT_FALSE(effectState.selection.preFrameValid);
  EXPECT_TRUE(effectState.selection.preFramePixels.empty());
  EXPECT_EQ(effectState.selection.preFramePixels.capacity(), capacity) << "storage kept";

  // A release of nothing only clears the flags and hides nothing hidden.
  releaseOverlayPipeline();
  EXPECT_EQ(control.hideOverlayCalls, 1);
}

// Runs 17 attempts with gpuFailCount 0 to 16 set before each, so attempt number count + 1 is the
// failure's place in a series; access denied is logged only on attempts 1, 8 and 16, yet every
// attempt still releases all it built.
TEST_F(GpuPipelineWine, DeniedDuplicationIsLoggedOnAttempts1And8And16) {
  control.duplicateResult = E_ACCESSDENIED;
  std::vector<uint32_t> logged;
  for (uint32_t count = 0; count < 17; ++count) {
    gpuPipeline.gpuFailCount = count;
    const size_t before = standin::countLog("DuplicateOutput hr=0x80070005");
    EXPECT_FALSE(initOverlayPipeline());
    // An attempt counts as logged when the number of hr lines grew during it.
    if (standin::countLog("DuplicateOutput hr=0x80070005") > int(before)) logged.push_back(count + 1);
    EXPECT_EQ(gpuPipeline.factory, nullptr) << "everything released";
    EXPECT_EQ(gpuPipeline.device, nullptr);
  }
  EXPECT_EQ(logged, (std::vector<uint32_t>{1, 8, 16}));
  EXPECT_EQ(standin::countLog("DXGI output 1920x1080 at 0,0 adapter=" +
                              standin::logLines()[0].substr(std::strlen("DXGI output 1920x1080 at 0,0 adapter="))),
            1)
      << "the adapter line only on the first attempt of a series";

  // Counts 3 and 4 are attempts 4 and 5, which the access-denied rule leaves silent; E_NOTIMPL
  // (0x80004001) is logged on both, so the thinning does not apply to it.
  control.duplicateResult = E_NOTIMPL;  // what Wine itself answers
  for (uint32_t count : {3u, 4u}) {
    gpuPipeline.gpuFailCount = count;
    EXPECT_FALSE(initOverlayPipeline());
  }
  EXPECT_EQ(standin::countLog("DuplicateOutput hr=0x80004001"), 2) << "other failures every time";
}

// A factory whose adapters and outputs answer every enumeration alike, to
// see where the search for the cursor's output stops.
struct EnumAnswers {
  HRESULT adapter = S_OK;  // S_OK: a fresh adapter for every index
  HRESULT output = S_OK;   // EnumOutputs' result (never an output)
  int adapterCalls = 0;
  int outputCalls = 0;
  // Raised by each FakeAdapter's constructor and lowered on its last Release, so 0 after a search
  // means every adapter handed out was released.
  int liveAdapters = 0;
};

// An adapter without outputs: each EnumOutputs call is counted and answers EnumAnswers::output
// with a null pointer, so the search can never find an output here; the descriptions are not
// implemented.
class FakeAdapter : public standin::DxgiObject<IDXGIAdapter1> {
 public:
  explicit FakeAdapter(EnumAnswers& answers) : answers_(answers) { answers_.liveAdapters += 1; }
  HRESULT STDMETHODCALLTYPE EnumOutputs(UINT, IDXGIOutput** output) override {
    answers_.outputCalls += 1;
    *output = nullptr;
    return answers_.output;
  }
  HRESULT STDMETHODCALLTYPE GetDesc(DXGI_ADAPTER_DESC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CheckInterfaceSupport(REFGUID, LARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1*) override { return E_NOTIMPL; }

 private:
  void onLastRelease() override { answers_.liveAdapters -= 1; }

  EnumAnswers& answers_;
};

// A factory that serves only EnumAdapters1, from the shared EnumAnswers; each adapter it returns
// starts with one reference, which the caller must release.
class FakeFactory : public standin::DxgiObject<IDXGIFactory1> {
 public:
  explicit FakeFactory(EnumAnswers& answers) : answers_(answers) {}
  HRESULT STDMETHODCALLTYPE EnumAdapters(UINT, IDXGIAdapter**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE MakeWindowAssociation(HWND, UINT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetWindowAssociation(HWND*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateSwapChain(IUnknown*, DXGI_SWAP_CHAIN_DESC*, IDXGISwapChain**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateSoftwareAdapter(HMODULE, IDXGIAdapter**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT, IDXGIAdapter1** adapter) override {
    answers_.adapterCalls += 1;
    *adapter = nullptr;
    if (FAILED(answers_.adapter)) return answers_.adapter;
    *adapter = new FakeAdapter(answers_);
    return S_OK;
  }
  WINBOOL STDMETHODCALLTYPE IsCurrent() override { return TRUE; }

 private:
  EnumAnswers& answers_;
};

// Traces where findOutputForMonitor stops: DXGI_ERROR_NOT_FOUND ends a list at once (1 adapter
// call, or 1 output call for each of 16 adapters), while other failures move on to the next index
// until 16, e.g. INVALID_CALL on every output gives 16 x 16 = 256 calls.
TEST_F(GpuPipelineWine, OutputSearchEndsAfter16AdaptersAnd16OutputsEach) {
  struct Case {
    const char* why;
    HRESULT adapter, output;
    int adapterCalls, outputCalls;
  };
  const Case cases[] = {
      {"no adapters", DXGI_ERROR_NOT_FOUND, S_OK, 1, 0},
      {"every adapter index fails alike", DXGI_ERROR_DEVICE_REMOVED, S_OK, 16, 0},
      {"every output index fails alike", S_OK, DXGI_ERROR_INVALID_CALL, 16, 16 * 16},
      {"adapters without outputs, without end", S_OK, DXGI_ERROR_NOT_FOUND, 16, 16},
  };
  // The primary monitor; no fake adapter has outputs, so every search can only end empty.
  const HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    EnumAnswers answers;
    answers.adapter = k.adapter;
    answers.output = k.output;
    // The raw factory serves one search and is released at the end of each case, before answers,
    // which it refers to, goes out of scope.
    gpuPipeline.factory = new FakeFactory(answers);
    findOutputForMonitor(gpuPipeline, monitor);
    EXPECT_EQ(answers.adapterCalls, k.adapterCalls);
    EXPECT_EQ(answers.outputCalls, k.outputCalls);
    EXPECT_EQ(gpuPipeline.adapter, nullptr);
    EXPECT_EQ(gpuPipeline.output, nullptr);
    EXPECT_EQ(answers.liveAdapters, 0) << "every adapter searched is released";
    safeRelease(&gpuPipeline.factory);
  }
}

// The compiler fails with E_FAIL and an error blob without a trailing NUL; the log must hold the
// blob's text and then the failed step with its hr, and the build must leave nothing behind.
TEST_F(GpuPipelineWine, CompilerErrorIsLoggedThenTheStepAndNothingRemains) {
  control.compileFails = true;
  EXPECT_FALSE(initOverlayPipeline());
  const auto& lines = standin::logLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "compositor.hlsl(12,3): error X3004: undeclared identifier 'q'");
  EXPECT_EQ(lines.back(), "D3DCompile hr=0x80004005");
  EXPECT_EQ(gpuPipeline.factory, nullptr);
  EXPECT_EQ(gpuPipeline.captureTexture, nullptr);
  EXPECT_EQ(gpuPipeline.vertexShader, nullptr);
  EXPECT_FALSE(gpuPipeline.gpuReady);
}

// Drives acquisition through control.script, one scripted result a call, an empty script meaning
// no new frame. Failures count up: Fail, Fail, Timeout leave acquireFailCount at 2, NotATexture
// makes 3 and its frame is released, and the next Fail, the 4th in a row, returns false.
TEST_F(GpuPipelineWine, AcquisitionCountsFailuresAndCopiesFramesIntoTheMipChain) {
  ASSERT_TRUE(initOverlayPipeline());
  makeFrame();
  std::vector<uint32_t> pixels(5, 42u);
  // Before any frame is copied the read-back fails and leaves the caller's vector as it was.
  EXPECT_FALSE(readBackHalfResFrame(pixels)) << "no frame copied yet";
  EXPECT_EQ(pixels, std::vector<uint32_t>(5, 42u));

  EXPECT_TRUE(acquireOverlayFrame()) << "nothing new: go on";
  EXPECT_EQ(control.lastTimeout, 0u) << "never waits";
  EXPECT_FALSE(gpuPipeline.frameReady);

  control.script = {Acquire::Fail, Acquire::Fail, Acquire::Timeout, Acquire::NotATexture, Acquire::Fail};
  EXPECT_TRUE(acquireOverlayFrame());
  EXPECT_TRUE(acquireOverlayFrame());
  EXPECT_TRUE(acquireOverlayFrame());
  EXPECT_EQ(gpuPipeline.acquireFailCount, 2u) << "a time-out changes nothing";
  EXPECT_TRUE(acquireOverlayFrame()) << "a frame without a texture counts as the 3rd failure";
  EXPECT_EQ(control.heldFrames, 0) << "and is released";
  EXPECT_EQ(control.releaseFrameCalls, 1);
  EXPECT_TRUE(standin::logHas("Frame QI texture hr=0x80004002"));
  EXPECT_FALSE(acquireOverlayFrame()) << "the 4th failure in a row";
  // Three lines for the three Fail results; the time-out logs none, and the texture query failure
  // logs its own QI line.
  EXPECT_EQ(standin::countLog("AcquireNextFrame hr=0x887a0001"), 3);

  // A good frame clears the failure count and is released after the copy, the second ReleaseFrame
  // overall.
  control.script = {Acquire::Frame};
  EXPECT_TRUE(acquireOverlayFrame());
  EXPECT_TRUE(gpuPipeline.frameReady);
  EXPECT_EQ(gpuPipeline.acquireFailCount, 0u);
  EXPECT_EQ(control.heldFrames, 0);
  EXPECT_EQ(control.releaseFrameCalls, 2);

  // Lost access returns false at once without counting as a failure.
  control.script = {Acquire::AccessLost};
  EXPECT_FALSE(acquireOverlayFrame());
  EXPECT_TRUE(standin::logHas("Desktop duplication access lost"));
  EXPECT_EQ(gpuPipeline.acquireFailCount, 0u);

  // Screenshot mode holds the frozen frame and asks the duplication nothing.
  appShell.screenshotMode = true;
  const int calls = control.acquireCalls;
  EXPECT_TRUE(acquireOverlayFrame());
  EXPECT_EQ(control.acquireCalls, calls);

  // Mip 1 of the copied frame, 960 x 540, row by row; a longer array shrinks.
  pixels.assign(2'000'000, 1u);
  ASSERT_TRUE(readBackHalfResFrame(pixels));
  ASSERT_EQ(pixels.size(), 960u * 540u);
  int wrong = 0;
  for (uint32_t y = 0; y < 540; ++y)
    for (uint32_t x = 0; x < 960; ++x) wrong += pixels[size_t(y) * 960 + x] != blockColour(x, y);
  EXPECT_EQ(wrong, 0);

  // An 8-byte capture format is never read as 4 bytes a texel.
  gpuPipeline.captureFormat = DXGI_FORMAT_R16G16B16A16_FLOAT;
  std::vector<uint32_t> untouched(3, 9u);
  EXPECT_FALSE(readBackHalfResFrame(untouched));
  EXPECT_EQ(untouched, std::vector<uint32_t>(3, 9u));
}

// Presenting needs a copied frame: before acquisition nothing is drawn. The first successful
// present shows the window at the output's 1920 x 1080, logs the visibility line once and runs the
// z-order guard at the present's time.
TEST_F(GpuPipelineWine, PresentUploadsTheConstantsShowsTheOverlayAndGuardsItsZOrder) {
  ASSERT_TRUE(initOverlayPipeline());
  makeFrame();
  EXPECT_FALSE(presentOverlayFrame(1000, 0.0f)) << "no frame yet: nothing drawn";
  control.script = {Acquire::Frame};
  ASSERT_TRUE(acquireOverlayFrame());

  effectState.focusFade = 0.5f;
  effectState.cursor.cursorPx = {320.0f, 240.0f};
  effectState.trailPoints.push_back({10.0f, 20.0f, 900, 3800, 1.0f});
  const uint64_t now = 100000;
  ASSERT_TRUE(presentOverlayFrame(now, 0.25f)) << ::testing::PrintToString(standin::logLines());
  EXPECT_TRUE(appShell.overlayVisible);
  EXPECT_TRUE(IsWindowVisible(window_));
  EXPECT_EQ(standin::countLog("Overlay visible: full-monitor compositor including taskbar region"), 1);
  EXPECT_EQ(gpuPipeline.lastZOrderGuardAt, now) << "the guard runs with the first show";
  EXPECT_EQ(gpuPipeline.presentFailCount, 0u);
  RECT rc;
  GetWindowRect(window_, &rc);
  EXPECT_EQ(rc.right - rc.left, 1920);
  EXPECT_EQ(rc.bottom - rc.top, 1080);

  // The constant buffer holds exactly the record the builder makes.
  D3D11_BUFFER_DESC bd = {};
  bd.ByteWidth = 1328;
  bd.Usage = D3D11_USAGE_STAGING;
  bd.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  ID3D11Buffer* staging = nullptr;
  ASSERT_EQ(gpuPipeline.device->CreateBuffer(&bd, nullptr, &staging), S_OK);
  gpuPipeline.context->CopyResource(staging, gpuPipeline.constantBuffer);
  D3D11_MAPPED_SUBRESOURCE mapped;
  ASSERT_EQ(gpuPipeline.context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
  CompositorConstants expected;
  // The same effectState, settings, output rect, time and 0.25 argument give the record the upload
  // should hold byte for byte; focusAlpha follows focusFade, 0.5.
  buildCompositorConstants(effectState, settings, gpuPipeline.outputRect, now, 0.25f, expected);
  EXPECT_EQ(std::memcmp(mapped.pData, &expected, sizeof(expected)), 0);
  EXPECT_FLOAT_EQ(static_cast<const CompositorConstants*>(mapped.pData)->focusAlpha, 0.5f);
  gpuPipeline.context->Unmap(staging, 0);
  staging->Release();

  // The guard at most every 120 ms, never in screenshot mode.
  ASSERT_TRUE(presentOverlayFrame(now + 119, 0.0f));
  EXPECT_EQ(gpuPipeline.lastZOrderGuardAt, now);
  ASSERT_TRUE(presentOverlayFrame(now + 120, 0.0f));
  EXPECT_EQ(gpuPipeline.lastZOrderGuardAt, now + 120);
  appShell.screenshotMode = true;
  ASSERT_TRUE(presentOverlayFrame(now + 1000, 0.0f));
  EXPECT_EQ(gpuPipeline.lastZOrderGuardAt, now + 120);
  EXPECT_EQ(standin::countLog("Overlay visible: full-monitor compositor including taskbar region"), 1);
}

// Each step advances now, sets the taskbar the lookup will return, presents and checks the
// lookups, the known taskbarWindow and the detected lines; a line appears only when a non-null
// taskbar differs from the one known.
TEST_F(GpuPipelineWine, TaskbarGuardNotesEachNewTaskbarOnce) {
  ASSERT_TRUE(initOverlayPipeline());
  makeFrame();
  control.script = {Acquire::Frame};
  ASSERT_TRUE(acquireOverlayFrame());
  const std::string detected = "TASKBAR detected; overlay z-order guard active";

  // Two taskbars in turn: the shell's first, then the one it makes when it
  // restarts. The lookup finds whichever the test hands it.
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"HalcyraGpuTestTaskbar";
  RegisterClassW(&wc);
  auto makeTaskbar = [&] {
    // Both taskbars are 1920 x 40 strips along the bottom of the 1080-high output.
    return CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 1040, 1920, 40, nullptr, nullptr, wc.hInstance,
                           nullptr);
  };
  const HWND first = makeTaskbar();
  const HWND second = makeTaskbar();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);

  struct Step {
    const char* what;
    uint64_t after;  // ms since the previous present
    HWND shown;      // the taskbar there is now
    int lookups;     // lookups so far
    HWND known;      // the taskbar the guard knows afterwards
    int lines;       // "detected" lines so far
  };
  const Step steps[] = {
      {"the first guard notes the taskbar", 0, first, 1, first, 1},
      {"the same taskbar is not noted again", 200, first, 2, first, 1},
      {"within 120 ms the guard rests and looks nothing up", 119, nullptr, 2, first, 1},
      {"gone: forgotten without a line", 1, nullptr, 3, nullptr, 1},
      {"still gone: nothing to note", 200, nullptr, 4, nullptr, 1},
      {"the shell restarted: its new taskbar is noted", 200, second, 5, second, 2},
  };
  // From 50000 the guard runs at 50000, 50200, 50320, 50520 and 50720; at 50319 only 119 ms have
  // passed since 50200, so it rests, and the following 1 ms step reaches the 120 ms interval.
  uint64_t now = 50000;
  int lookups = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    now += step.after;
    control.taskbar = step.shown;
    ASSERT_TRUE(presentOverlayFrame(now, 0.0f));
    EXPECT_EQ(control.taskbarLookups, step.lookups);
    EXPECT_EQ(static_cast<HWND>(gpuPipeline.taskbarWindow), step.known);
    EXPECT_EQ(standin::countLog(detected), step.lines);
    // A guard that ran set the overlay topmost, taskbar or none.
    EXPECT_EQ(gpuPipeline.lastZOrderGuardAt == now, step.lookups > lookups);
    lookups = step.lookups;
  }
  DestroyWindow(first);
  DestroyWindow(second);
}

}  // namespace
