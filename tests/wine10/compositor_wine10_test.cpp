// The compositor through a real HLSL compiler and a real Direct3D 11 (Wine 10
// in a trixie root, tests/wine10/run.sh): the program's pipeline glue with
// its own compileShader and D3DCompile call, and stand-ins only for what
// Wine lacks (capture exclusion: the flag is set by hand; desktop
// duplication: frames of a test picture). What the display shows is read
// back and compared with the same frames drawn by the glslang build on
// lavapipe, whose pictures HALCYRA_LAVAPIPE_FRAMES names (a folder).
#include <gtest/gtest.h>

#include <d3dcompiler.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_shell.h"
#include "base/settings.h"
#include "effects/effect_state.h"
#include "frame_types.h"
#include "app/overlay_pipeline_win.h"
#include "gpu/compile_win.h"
#include "gpu/compositor.h"
#include "gpu/frame_win.h"
#include "gpu/pipeline_win.h"
#include "gpu/shader_text.h"
#include "overlay_fixture.h"
#include "standins.h"

using standin::Acquire;
using standin::blockColour;
using standin::control;

namespace {

constexpr UINT W = scenes::FrameW;
constexpr UINT H = scenes::FrameH;

int channelDiff(uint32_t a, uint32_t b) {
  int m = 0;
  for (int c = 0; c < 3; ++c) m = std::max(m, std::abs(int((a >> (8 * c)) & 0xFF) - int((b >> (8 * c)) & 0xFF)));
  return m;
}

class CompositorWine10 : public standin::OverlayPipelineTest {
 protected:
  void SetUp() override {
    OverlayPipelineTest::SetUp();
    control.modeWidth = W;
    control.modeHeight = H;
    settings = Settings{};
  }

  // The duplication's next frame: these texels (W x H, rows from the top).
  void handOutFrame(const std::vector<uint32_t>& texels) {
    setFrame(texels, W, H);
    control.script = {Acquire::Frame};
    ASSERT_TRUE(acquireOverlayFrame());
    ASSERT_TRUE(gpuPipeline.frameReady);
  }

  // What the display shows where the overlay stands, once the device has
  // finished the present: read until two reads agree, since the picture
  // reaches the X server from the driver's own connection. X has no alpha:
  // every pixel reads back with alpha 0xFF.
  std::vector<uint32_t> presentedPicture() {
    ID3D11Query* query = nullptr;
    D3D11_QUERY_DESC qd = {D3D11_QUERY_EVENT, 0};
    if (SUCCEEDED(gpuPipeline.device->CreateQuery(&qd, &query))) {
      gpuPipeline.context->End(query);
      BOOL done = FALSE;
      for (int i = 0; i < 3000 && gpuPipeline.context->GetData(query, &done, sizeof(done), 0) != S_OK; ++i) Sleep(5);
      query->Release();
    }
    std::vector<uint32_t> last;
    for (int i = 0; i < 50; ++i) {
      std::vector<uint32_t> now = screenPixels();
      if (now == last) break;
      last = std::move(now);
      Sleep(20);
    }
    return last;
  }

  static std::vector<uint32_t> screenPixels() {
    std::vector<uint32_t> pixels(size_t(W) * H, 0u);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = LONG(W);
    bi.bmiHeader.biHeight = -LONG(H);  // rows from the top
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
      HGDIOBJ old = SelectObject(memory, bitmap);
      BitBlt(memory, 0, 0, int(W), int(H), screen, 0, 0, SRCCOPY);
      GdiFlush();
      std::memcpy(pixels.data(), bits, pixels.size() * 4);
      SelectObject(memory, old);
      DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    for (uint32_t& p : pixels) p |= 0xFF000000u;
    return pixels;
  }
};

// The program's D3DCompile call (its flags, entry point and targets) on both
// shaders: byte code, and not one line of error or warning text.
TEST_F(CompositorWine10, BothShadersCompileWithoutErrorOrWarning) {
  struct Case {
    const char* what;
    const char* source;
    const char* profile;
  };
  const Case cases[] = {{"vertex shader", fullscreenVsHlsl, "vs_4_0"}, {"compositor", compositorPsHlsl, "ps_4_0"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ID3DBlob* code = nullptr;
    ID3DBlob* messages = nullptr;
    const HRESULT hr = platformCompileHlsl(k.source, std::strlen(k.source), k.profile, &code, &messages);
    std::string text;
    if (messages)
      text.assign(static_cast<const char*>(messages->GetBufferPointer()),
                  strnlen(static_cast<const char*>(messages->GetBufferPointer()), messages->GetBufferSize()));
    EXPECT_EQ(hr, S_OK) << text;
    EXPECT_NE(code, nullptr);
    if (code) EXPECT_GT(code->GetBufferSize(), 0u);
    EXPECT_EQ(text, "") << "the compiler had something to say";
    safeRelease(&code);
    safeRelease(&messages);
  }
}

// The steps the Wine 8 tests run with a stand-in compiler, here with the
// real one: build, acquisition into the mip chain, the half-resolution
// read-back, and a draw that presents what the compositor makes of the frame.
TEST_F(CompositorWine10, PipelineBuildsDrawsAndPresentsWithTheRealCompiler) {
  ASSERT_TRUE(initOverlayPipeline()) << ::testing::PrintToString(standin::logLines());
  EXPECT_TRUE(standin::logHas("GPU pipeline ready"));
  EXPECT_FALSE(standin::logHas("D3DCompile hr=0x80004005"));
  EXPECT_NE(gpuPipeline.vertexShader, nullptr);
  EXPECT_NE(gpuPipeline.compositorShader, nullptr);
  EXPECT_EQ(gpuPipeline.outputRect.width, int32_t(W));
  EXPECT_EQ(gpuPipeline.outputRect.height, int32_t(H));

  // 2 x 2 blocks of one colour each: mip 1 is known exactly.
  const std::vector<uint32_t> blocks = standin::blockPicture(W, H);
  handOutFrame(blocks);
  std::vector<uint32_t> half(7, 1u);
  ASSERT_TRUE(readBackHalfResFrame(half));
  ASSERT_EQ(half.size(), size_t(W / 2) * (H / 2));
  int wrong = 0;
  for (UINT y = 0; y < H / 2; ++y)
    for (UINT x = 0; x < W / 2; ++x) wrong += half[size_t(y) * (W / 2) + x] != blockColour(x, y);
  EXPECT_EQ(wrong, 0) << "texels of mip 1 differ from the picture's 2 x 2 blocks";

  // Focus off and nothing else: the compositor shows the frame unchanged.
  ASSERT_TRUE(presentOverlayFrame(scenes::Now, 0.0f)) << ::testing::PrintToString(standin::logLines());
  EXPECT_TRUE(appShell.overlayVisible);
  EXPECT_TRUE(standin::logHas("Overlay visible: full-monitor compositor including taskbar region"));
  const std::vector<uint32_t> shown = presentedPicture();
  int differing = 0;
  for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != blocks[i];
  EXPECT_EQ(differing, 0) << "of " << shown.size() << " pixels on screen";

  // Focus on with the mouse in a corner: the far side is blurred.
  effectState.focusFade = 1.0f;
  effectState.cursor.cursorPx = {10.0f, 10.0f};
  ASSERT_TRUE(presentOverlayFrame(scenes::Now + 100, 0.0f));
  const std::vector<uint32_t> blurred = presentedPicture();
  EXPECT_EQ(blurred[10 * W + 10], blocks[10 * W + 10]) << "sharp under the mouse";
  differing = 0;
  for (UINT y = H - 40; y < H; ++y)
    for (UINT x = W - 40; x < W; ++x) differing += blurred[y * W + x] != blocks[y * W + x];
  EXPECT_GT(differing, 1400) << "the far corner is blurred";
}

// The frame types drawn through this Direct3D 11 against the glslang build
// drawn on lavapipe: two compilers and two drivers, one picture.
//
// Tolerance: both sides start from the same picture and the same constants;
// the mip chain is GenerateMips here and linear blits level by level there
// (the same 2:1 filter, odd sizes included). What remains is the order of
// float operations that two compilers choose and the samplers' fixed-point
// weights. Measured over every frame type below: at most 1/255, at 904 of
// 518,400 pixels in the lid frame (its two 9-tap smoothings between mips 5
// and 6) and at fewer than 70 in every other frame, most frames exact. The
// limit, 1/255 at no more than 0.5 % of the pixels, leaves room for that
// and for nothing more: a wrong register, a swapped or missing term, a
// different mip chain or an offset of half a texel moves a whole region by
// several steps (a CPU box filter for the chain in place of the blits already
// gave 3/255 over most of the blurred pixels).
TEST_F(CompositorWine10, FrameTypesAgreeWithTheLavapipeBuild) {
  const char* dir = std::getenv("HALCYRA_LAVAPIPE_FRAMES");
  ASSERT_NE(dir, nullptr) << "HALCYRA_LAVAPIPE_FRAMES must name the folder of the lavapipe pictures";
  ASSERT_TRUE(initOverlayPipeline()) << ::testing::PrintToString(standin::logLines());
  handOutFrame(scenes::comparisonPicture(W, H));

  constexpr int MaxChannelDiff = 1;
  constexpr size_t MaxPixelsOff = size_t(W) * H / 200;
  for (const scenes::FrameType& f : scenes::frameTypes()) {
    SCOPED_TRACE(f.name);
    effectState = f.state;
    settings = f.settings;
    ASSERT_TRUE(presentOverlayFrame(scenes::Now, f.lid));
    const std::vector<uint32_t> shown = presentedPicture();

    std::vector<uint32_t> expected(size_t(W) * H);
    std::ifstream in(std::string(dir) + "/" + f.name + ".bgra", std::ios::binary);
    in.read(reinterpret_cast<char*>(expected.data()), std::streamsize(expected.size() * 4));
    ASSERT_TRUE(in && in.gcount() == std::streamsize(expected.size() * 4)) << "no lavapipe picture for " << f.name;

    int worst = 0;
    size_t off = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      const int d = channelDiff(shown[i], expected[i]);
      worst = std::max(worst, d);
      off += d > 0;
    }
    std::printf("  %-26s max %d/255 at %zu pixels\n", f.name.c_str(), worst, off);
    EXPECT_LE(worst, MaxChannelDiff);
    EXPECT_LE(off, MaxPixelsOff);
  }
}

}  // namespace
