// The content-motion probe's and the half-resolution read-back's Direct3D 11
// glue on Wine's Direct3D 11, with capture textures this test fills, in a
// 4-byte and an 8-byte capture format.
#include <gtest/gtest.h>

#include <cstring>

#include "base/settings.h"
#include "effects/effect_state.h"
#include "effects/motion_probe.h"
#include "effects/selection.h"
#include "app/overlay_pipeline_win.h"
#include "gpu/compositor.h"
#include "gpu/frame_win.h"
#include "gpu/motion_probe_win.h"
#include "gpu/pipeline_win.h"
#include "standins.h"

namespace {

// 64 x 48 capture, so mip 1 and the half-resolution read-back are 32 x 24.
constexpr UINT W = 64, H = 48;

// A texel value that differs at every position: 4 bytes or 8 bytes.
uint64_t texelAt(UINT x, UINT y, bool eight, uint64_t salt = 0) {
  // Each field fits its byte for every x < 64 and y < 48 (x*3+1 at most 190, y*5+2 at most 237),
  // so the bytes never overlap; for x=1, y=2 the value is 0xC0030C04.
  const uint64_t v = (uint64_t(x) * 3 + 1) | (uint64_t(y) * 5 + 2) << 8 | (uint64_t(x + y) & 0x7F) << 16 | 0xC0ull << 24;
  // In 8-byte form the upper half is v+0x1111, and salt bits above bit 31 are ORed into it; in
  // 4-byte form those salt bits are cut off by the truncation.
  return eight ? ((v ^ salt) | (v + 0x1111) << 32) : uint32_t(v ^ salt);
}

class StillnessGlueWine : public ::testing::TestWithParam<DXGI_FORMAT> {
 protected:
  void SetUp() override {
    standin::reset();
    gpuPipeline = GpuPipeline{};
    effectState = EffectState{};
    settings = Settings{};

    D3D_FEATURE_LEVEL level;
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                &device_, &level, &context_),
              S_OK);
    GpuPipeline& g = gpuPipeline;
    g.context = context_;
    // The glue reads this to pick the texel size it copies and reads.
    g.captureFormat = static_cast<uint32_t>(GetParam());
    g.outputRect = OutputRect{0, 0, int32_t(W), int32_t(H)};
    g.frameReady = true;
    // Set before fillCapture, because makeTexture packs each texel into 4 or 8 bytes by eight_.
    eight_ = GetParam() == DXGI_FORMAT_R16G16B16A16_FLOAT;
    fillCapture(0);
    // 4 x 4 = 16 texels per staging texture, one per motion point.
    for (ID3D11Texture2D*& staging : g.motionStaging) staging = makeTexture(4, 4, 1, D3D11_USAGE_STAGING, nullptr);
    // Sized to the capture's mip 1, which the half-resolution read-back copies from.
    g.selectionStaging = makeTexture(W / 2, H / 2, 1, D3D11_USAGE_STAGING, nullptr);
  }
  void TearDown() override {
    GpuPipeline& g = gpuPipeline;
    safeRelease(&g.motionStaging[0]);
    safeRelease(&g.motionStaging[1]);
    safeRelease(&g.selectionStaging);
    safeRelease(&g.captureTexture);
    // Cleared before the context is released, so gpuPipeline keeps no pointer to it.
    g.context = nullptr;
    safeRelease(&context_);
    safeRelease(&device_);
  }

  // mips: initial data per mip level, each row-major without gaps.
  ID3D11Texture2D* makeTexture(UINT w, UINT h, UINT mipLevels, D3D11_USAGE usage,
                               const std::vector<std::vector<uint64_t>>* mips) {
    D3D11_TEXTURE2D_DESC td = {};
    td.Width = w;
    td.Height = h;
    td.MipLevels = mipLevels;
    td.ArraySize = 1;
    td.Format = GetParam();
    td.SampleDesc.Count = 1;
    td.Usage = usage;
    td.CPUAccessFlags = usage == D3D11_USAGE_STAGING ? D3D11_CPU_ACCESS_READ : 0;
    td.BindFlags = usage == D3D11_USAGE_STAGING ? 0 : D3D11_BIND_SHADER_RESOURCE;
    // Source values are 64-bit; only the low 4 or 8 bytes of each are packed.
    const size_t bytes = eight_ ? 8 : 4;
    std::vector<std::vector<unsigned char>> packed;
    std::vector<D3D11_SUBRESOURCE_DATA> data;
    if (mips) {
      for (UINT m = 0; m < mipLevels; ++m) {
        const auto& src = (*mips)[m];
        packed.emplace_back(src.size() * bytes);
        for (size_t i = 0; i < src.size(); ++i) std::memcpy(&packed.back()[i * bytes], &src[i], bytes);
        // Row pitch is the mip's width in texels times the texel size, for example 32 * 8 bytes at
        // mip 1 in the 8-byte format; the slice pitch is unused for 2D textures.
        data.push_back({packed.back().data(), UINT((w >> m ? w >> m : 1) * bytes), 0});
      }
    }
    ID3D11Texture2D* t = nullptr;
    // An EXPECT, not an ASSERT: on failure the test goes on with a null texture.
    EXPECT_EQ(device_->CreateTexture2D(&td, mips ? data.data() : nullptr, &t), S_OK);
    return t;
  }

  // The capture texture: mip 0 from texelAt, mip 1 as given (or texelAt of
  // the half position).
  void fillCapture(uint64_t salt, const std::vector<uint64_t>* mip1 = nullptr) {
    // Mip 1 holds texelAt of the half position itself, not an average, so a read-back matching
    // texelAt(x, y) shows it came from mip 1.
    std::vector<std::vector<uint64_t>> mips(2);
    for (UINT y = 0; y < H; ++y)
      for (UINT x = 0; x < W; ++x) mips[0].push_back(texelAt(x, y, eight_, salt));
    if (mip1) {
      mips[1] = *mip1;
    } else {
      for (UINT y = 0; y < H / 2; ++y)
        for (UINT x = 0; x < W / 2; ++x) mips[1].push_back(texelAt(x, y, eight_, salt));
    }
    // The old capture texture is released before its replacement is made.
    safeRelease(&gpuPipeline.captureTexture);
    gpuPipeline.captureTexture = makeTexture(W, H, 2, D3D11_USAGE_DEFAULT, &mips);
  }

  ID3D11Device* device_ = nullptr;
  ID3D11DeviceContext* context_ = nullptr;
  bool eight_ = false;
};

TEST_P(StillnessGlueWine, MotionTexelsAreCopiedFromTheirPointsAndReadBackInTheFormatsSize) {
  IntPoint points[16];
  // From (1, 47) for k=0 to (46, 17) for k=15, all inside the 64 x 48 capture.
  for (int k = 0; k < 16; ++k) points[k] = IntPoint{3 * k + 1, 47 - 2 * k};
  copyMotionTexels(1, points);
  uint64_t texels[16];
  // The 0xAB fill would show through any byte the read leaves unwritten, including the upper half
  // of a 4-byte texel.
  std::memset(texels, 0xAB, sizeof(texels));
  ASSERT_TRUE(readMotionTexels(1, texels));
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(texels[k], texelAt(points[k].x, points[k].y, eight_)) << "texel " << k;
    if (!eight_) EXPECT_EQ(texels[k] >> 32, 0u) << "zero above a 4-byte texel";
  }
  uint64_t other[16] = {};
  ASSERT_TRUE(readMotionTexels(0, other));
  // Slot 0 was created without data and never copied into, so its texels differ from slot 1's.
  EXPECT_NE(other[0], texels[0]) << "the other texture was not written";
}

TEST_P(StillnessGlueWine, TheProbeSeesAChangeOneProbeBehind) {
  effectState.focusOn = true;
  effectState.cursor.lastMotionAt = 1000;
  uint64_t t = 2000;
  // Each probe advances the clock by 400 ms, the first at 2400, well after the cursor's last
  // motion at 1000.
  auto probe = [&] { probeContentMotion(effectState, settings, captureView(gpuPipeline), t += 400,
                                          MotionTexelAccess{copyMotionTexels, readMotionTexels}); };
  probe();  // copies only
  probe();  // baseline from the first probe's texels
  ASSERT_TRUE(effectState.motion.baselineValid);
  probe();
  EXPECT_FALSE(effectState.motion.contentMoving);

  // Only the fourth byte (4-byte) or the alpha channel (8-byte) changes.
  fillCapture(eight_ ? 0x7F00000000000000ull : 0x3F000000ull);
  probe();  // copies the new content, reads the old
  EXPECT_FALSE(effectState.motion.contentMoving);
  probe();
  // The salted texels are read one probe after the copy, so the change shows only on the second
  // probe after fillCapture.
  EXPECT_EQ(effectState.motion.contentMoving, eight_) << "alpha counts only in 8-byte texels";

  fillCapture(0x00303030ull);
  probe();
  probe();
  EXPECT_TRUE(effectState.motion.contentMoving);
  // The 8-byte content went still in between (alpha changed once), so its
  // second change is a second start of motion.
  EXPECT_EQ(standin::countLog("SLEEP content motion detected"), eight_ ? 2 : 1);
  EXPECT_EQ(standin::countLog("SLEEP content became static"), eight_ ? 1 : 0);
}

TEST_P(StillnessGlueWine, HalfResolutionReadBackInFourByteFormatsOnly) {
  // Seven 9s, so any resize or write is visible, including on the failing 8-byte path.
  std::vector<uint32_t> pixels(7, 9u);
  const bool read = readBackHalfResFrame(pixels);
  EXPECT_EQ(read, !eight_);
  if (eight_) {
    EXPECT_EQ(pixels, std::vector<uint32_t>(7, 9u)) << "an 8-byte format is never read as 4 bytes";
    return;
  }
  // Resized to 32 * 24 = 768 pixels, row-major with no padding.
  ASSERT_EQ(pixels.size(), size_t(W / 2) * (H / 2));
  int wrong = 0;
  for (UINT y = 0; y < H / 2; ++y)
    for (UINT x = 0; x < W / 2; ++x) wrong += pixels[y * (W / 2) + x] != uint32_t(texelAt(x, y, false));
  EXPECT_EQ(wrong, 0);
}

TEST_P(StillnessGlueWine, ADragIsHeldFromTheDifferenceOfTwoReadBacks) {
  effectState.focusOn = true;
  SelectionState& sel = effectState.selection;
  // A uniform mip 1, so the first read-back sees no highlight.
  std::vector<uint64_t> plain((W / 2) * (H / 2), 0xFF404040u);
  fillCapture(0, &plain);
  sel.preFrameWanted = true;
  // Taken with preFrameWanted set; the 8-byte format cannot be read as 4-byte pixels, so no
  // pre-frame is kept.
  resolvePendingSelection(effectState, settings, gpuPipeline.outputRect, 1000, nullptr, readBackHalfResFrame);
  EXPECT_EQ(sel.preFrameValid, !eight_);
  EXPECT_EQ(standin::countLog(eight_ ? "SELECTION pre-frame unavailable" : "SELECTION pre-frame captured half-res"), 1);

  // The highlight: half-resolution columns 4..19, rows 10..13.
  std::vector<uint64_t> marked = plain;
  for (UINT y = 10; y < 14; ++y)
    for (UINT x = 4; x < 20; ++x) marked[y * (W / 2) + x] = 0xFFC08040u;
  fillCapture(0, &marked);
  sel.pending = true;
  // Resolved at 1270, 170 ms after the release.
  sel.releasedAt = 1100;
  sel.dragStartPos = {8, 22};
  sel.dragEndPos = {40, 26};
  resolvePendingSelection(effectState, settings, gpuPipeline.outputRect, 1270, nullptr, readBackHalfResFrame);
  if (eight_) {
    EXPECT_TRUE(sel.rects.empty());
    EXPECT_EQ(standin::countLog("SELECTION no reliable text highlight detected; no hold created"), 1);
    return;
  }
  ASSERT_EQ(sel.rects.size(), 1u) << ::testing::PrintToString(standin::logLines());
  EXPECT_FLOAT_EQ(sel.rects[0].left, 4.0f);
  EXPECT_FLOAT_EQ(sel.rects[0].top, 18.0f);
  EXPECT_FLOAT_EQ(sel.rects[0].right, 44.0f);
  EXPECT_FLOAT_EQ(sel.rects[0].bottom, 30.0f);
  EXPECT_EQ(standin::countLog("SELECTION visual diff rects=1 duration=18000 ms"), 1);
}

INSTANTIATE_TEST_SUITE_P(CaptureFormats, StillnessGlueWine,
                         ::testing::Values(DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_FORMAT_R16G16B16A16_FLOAT),
                         [](const auto& info) {
                           // Names each instance by its capture format in the test names.
                           return std::string(info.param == DXGI_FORMAT_B8G8R8A8_UNORM ? "Bgra8" : "Rgba16Float");
                         });

}  // namespace
