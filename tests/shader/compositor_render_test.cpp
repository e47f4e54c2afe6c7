// The compositor shaders run for real: the embedded HLSL compiled to SPIR-V
// and drawn as the program's full-screen pass on lavapipe, with constants
// from our own builder. The pixels are checked against the behaviour the
// effect promises.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <memory>

#include "gpu/shader_text.h"
#include "rig.h"
#include "frame_types.h"
#include "scenes.h"
#include "test_shader_text.h"

using namespace scenes;

namespace {

// Every render uses this size. The frame types compared at the end must match it, which the
// static_assert there enforces.
constexpr uint32_t W = 960;
constexpr uint32_t H = 540;

// The level-of-detail probe: every mip level is flat, red = 25 x level, so
// a sample at any LOD reads back the LOD itself (trilinear filtering between
// two flat levels is a straight line). Level 0 alone also has blue 200, which
// tells the sharp "original" sample from a mip sample at a tiny LOD.
rig::MipChain lodProbeChain(uint32_t w, uint32_t h) {
  rig::MipChain chain;
  // Level sizes halve with flooring and never drop below 1: at 960x540, level 3 is 120x67 and
  // level 9 is 1x1.
  for (uint32_t k = 0; k < rig::mipCount(w, h); ++k) {
    const uint32_t lw = std::max(1u, w >> k), lh = std::max(1u, h >> k);
    // Each level is one flat colour, with red 25 x k and blue 200 only at level 0.
    chain.emplace_back(size_t(lw) * lh, bgra(25 * k, 0, k == 0 ? 200 : 0));
  }
  return chain;
}

// Red is one byte, so the LOD reads back in steps of 0.04: red 60 reads as LOD 2.4.
float lodOf(uint32_t pixel) { return float(red(pixel)) / 25.0f; }

// Only the three low bytes, the colour channels, are compared; the top byte (alpha) is ignored.
// For 0x00102030 against 0x00112A30 the channel differences are 0, 10 and 1, giving 10.
int channelDiff(uint32_t a, uint32_t b) {
  int m = 0;
  for (int c = 0; c < 3; ++c) m = std::max(m, std::abs(int((a >> (8 * c)) & 0xFF) - int((b >> (8 * c)) & 0xFF)));
  return m;
}

struct Compare {
  int maxDiff = 0;
  size_t differing = 0;
};
// The loop runs over a's length only, so both images must come from the same W x H target. maxDiff
// lies in 0..255, and differing counts pixels with any channel changed.
Compare compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  Compare r;
  for (size_t i = 0; i < a.size(); ++i) {
    const int d = channelDiff(a[i], b[i]);
    r.maxDiff = std::max(r.maxDiff, d);
    if (d) ++r.differing;
  }
  return r;
}

// Shaders, passes, textures and the render target are built once in SetUpTestSuite and shared
// through shared_. Each test gets its own state and settings. A failure during setup is recorded
// rather than asserted, and SetUp then fails every test with that message.
class CompositorShader : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shared_ = std::make_unique<Shared>();
    Shared& s = *shared_;
    // Each compile runs only if the ones before it succeeded, so error keeps the first failure.
    s.vs = rig::compileHlsl(fullscreenVsHlsl, "vert", &s.error);
    if (s.error.empty()) s.ps = rig::compileHlsl(compositorPsHlsl, "frag", &s.error);
    if (s.error.empty()) s.reference = rig::compileHlsl(compositorReferenceHlsl, "frag", &s.error);
    if (!s.error.empty()) return;
    // The rig is initialised only after all three shaders compiled; on an earlier failure it stays
    // uninitialised and SetUp reports the compile error.
    if (!s.rig.init()) {
      s.error = s.rig.error();
      return;
    }
    s.pass = s.rig.makePass(s.vs, s.ps, W, H);
    s.referencePass = s.rig.makePass(s.vs, s.reference, W, H);
    // An empty pipeline is taken as failure, and the rig's message is copied so SetUp can report
    // it.
    if (!s.pass.pipeline || !s.referencePass.pipeline) s.error = s.rig.error();
    s.busy = busyPicture(W, H);
    // The busy picture is also kept on the CPU, so tests can compare rendered pixels with the
    // level-0 original.
    s.busyTexture = s.rig.makeTexture(W, H, rig::boxChain(s.busy, W, H));
    s.probeTexture = s.rig.makeTexture(W, H, lodProbeChain(W, H));
    // One target serves every render, so each draw overwrites the last; render reads it back
    // before returning.
    s.target = s.rig.makeTarget(W, H);
  }
  static void TearDownTestSuite() { shared_.reset(); }

  // Every test stops here when suite setup failed, showing the first error.
  void SetUp() override { ASSERT_TRUE(shared_->error.empty()) << shared_->error; }

  // One draw of the program's shader or the literal one, over the probe or busy texture, with c as
  // its constants. Returns the target's pixels row-major, W x H.
  std::vector<uint32_t> render(const CompositorConstants& c, bool probe, bool reference = false) {
    Shared& s = *shared_;
    s.rig.run({{reference ? &s.referencePass : &s.pass, probe ? &s.probeTexture : &s.busyTexture, &c, sizeof(c),
                &s.target}});
    return s.rig.readBack(s.target);
  }
  // Constants come from this fixture's state and settings at the fixed size, with the lid level
  // defaulting to 0.
  CompositorConstants built(float lid = 0.0f) { return build(state, settings, W, H, lid); }
  static const std::vector<uint32_t>& busy() { return shared_->busy; }
  // Row-major index y x W + x with no bounds check, so callers keep x < W and y < H.
  static uint32_t at(const std::vector<uint32_t>& img, uint32_t x, uint32_t y) { return img[size_t(y) * W + x]; }

  EffectState state;
  Settings settings;

 private:
  struct Shared {
    std::string error;
    std::vector<uint32_t> vs, ps, reference;
    rig::Rig rig;
    rig::Pass pass, referencePass;
    std::vector<uint32_t> busy;
    rig::Texture busyTexture, probeTexture, target;
  };
  // Static, so it outlives each per-test fixture instance; it is released in TearDownTestSuite.
  static std::unique_ptr<Shared> shared_;

 protected:
  static const std::vector<uint32_t>& fragmentSpirv() { return shared_->ps; }
  static const std::vector<uint32_t>& vertexSpirv() { return shared_->vs; }
  static const std::vector<uint32_t>& referenceSpirv() { return shared_->reference; }
};
std::unique_ptr<CompositorShader::Shared> CompositorShader::shared_;

// Each shader must validate with no messages. The reflected offsets of block "C" must then equal
// offsetof for every field of CompositorConstants. Otherwise the shader would read the record's
// bytes as the wrong constants.
TEST_F(CompositorShader, SpirvIsValidAndCbufferMatchesTheRecord) {
  EXPECT_EQ(rig::validateSpirv(vertexSpirv()), "");
  EXPECT_EQ(rig::validateSpirv(fragmentSpirv()), "");
  EXPECT_EQ(rig::validateSpirv(referenceSpirv()), "");
  const std::pair<const char*, size_t> fields[] = {
      {"invSize", offsetof(CompositorConstants, invSize)},
      {"mousePx", offsetof(CompositorConstants, mousePx)},
      {"focusAlpha", offsetof(CompositorConstants, focusAlpha)},
      {"lidAlpha", offsetof(CompositorConstants, lidAlpha)},
      {"radius", offsetof(CompositorConstants, radius)},
      {"feather", offsetof(CompositorConstants, feather)},
      {"blurScale", offsetof(CompositorConstants, blurScale)},
      {"pad0", offsetof(CompositorConstants, pad0)},
      {"trails", offsetof(CompositorConstants, trails)},
      {"targetRect", offsetof(CompositorConstants, targetRect)},
      {"targetMeta", offsetof(CompositorConstants, targetMeta)},
      {"ghostRects", offsetof(CompositorConstants, ghostRects)},
      {"ghostMeta", offsetof(CompositorConstants, ghostMeta)},
      {"windowRect", offsetof(CompositorConstants, windowRect)},
      {"windowMeta", offsetof(CompositorConstants, windowMeta)},
      {"selectionRects", offsetof(CompositorConstants, selectionRects)},
      {"selectionMeta", offsetof(CompositorConstants, selectionMeta)},
      {"windowHoldRect", offsetof(CompositorConstants, windowHoldRect)},
      {"windowHoldMeta", offsetof(CompositorConstants, windowHoldMeta)},
      {"sleepMeta", offsetof(CompositorConstants, sleepMeta)},
      {"effectMeta", offsetof(CompositorConstants, effectMeta)},
      {"heatPoints", offsetof(CompositorConstants, heatPoints)},
      {"scrubMeta", offsetof(CompositorConstants, scrubMeta)},
      {"atmoMeta", offsetof(CompositorConstants, atmoMeta)},
      {"atmoMeta2", offsetof(CompositorConstants, atmoMeta2)},
  };
  // The literal shader too: the pixel comparisons feed both the same record.
  for (const auto* spirv : {&fragmentSpirv(), &referenceSpirv()}) {
    SCOPED_TRACE(spirv == &fragmentSpirv() ? "program" : "literal");
    const auto offsets = rig::blockOffsets(*spirv, "C");
    // The count catches shader members the record lacks; the loop below catches missing and
    // misplaced ones.
    EXPECT_EQ(offsets.size(), std::size(fields)) << "the cbuffer has other members than the record";
    for (const auto& [name, offset] : fields) {
      // ASSERT keeps at() from being called on a missing name, which would throw.
      ASSERT_TRUE(offsets.count(name)) << name;
      EXPECT_EQ(offsets.at(name), offset) << name;
    }
  }
}

// All-zero constants must reproduce the level-0 picture exactly and write opaque pixels.
TEST_F(CompositorShader, ZeroConstantsAndZeroFocusGiveTheSharpPicture) {
  CompositorConstants zero{};
  const auto img = render(zero, false);
  Compare r = compare(img, busy());
  EXPECT_EQ(r.maxDiff, 0) << r.differing << " pixels differ";
  // The top byte is alpha, and 255 is 1.0.
  for (uint32_t p : img) ASSERT_EQ(p >> 24, 255u);  // alpha 1

  // With every blur term on but the focus faded out, still sharp.
  typicalFrame(state, settings);
  // focusFade 0 must switch off every blur term, even with typicalFrame having turned them all on.
  state.focusFade = 0.0f;
  r = compare(render(built(), false), busy());
  EXPECT_EQ(r.maxDiff, 0) << r.differing << " pixels differ";
}

TEST_F(CompositorShader, InsideTheTargetIsSharpAndFarAwayIsBlurred) {
  typicalFrame(state, settings);
  state.smart.windowBlend = 0.0f;
  state.trailPoints.clear();
  state.cursor.cursorPx = {50.0f, 50.0f};  // the target, not the mouse, rules at blend 1
  // Rectangles read as left, top, right, bottom. The loop steps 7 px and stays 2 px inside the
  // edges, and every sample must be the level-0 texel (red 0, blue 200).
  state.smart.target = {300, 150, 600, 400, ElementKind1, true};
  settings.semanticExtraRangePx = 0.0f;  // far range 360 px: the kind's own
  const auto img = render(built(), true);
  for (uint32_t y = 152; y < 398; y += 7)
    for (uint32_t x = 302; x < 598; x += 7) ASSERT_EQ(at(img, x, y), bgra(0, 0, 200)) << x << "," << y;
  EXPECT_GT(lodOf(at(img, 950, 530)), 3.0f);
}

// For each outer blur level, points outside the window and beyond its feather read back that LOD
// within 0.05, about one red step, whether near the target or far from it.
TEST_F(CompositorShader, WindowBlendOneGivesExactlyTheOuterBlurOutsideTheWindow) {
  typicalFrame(state, settings);
  state.trailPoints.clear();
  state.smart.window = {100, 100, 400, 300, WindowContext, true};
  state.smart.target = {150, 150, 200, 200, ElementKind3, true};
  for (float outer : {6.72f, 3.3f, 1.0f}) {
    settings.windowOuterBlur = outer;
    const auto img = render(built(), true);
    // Farther than the edge feather (92 px) outside the window, near or far from the target.
    for (uint32_t y : {10u, 200u, 420u, 530u})
      for (uint32_t x : {500u, 700u, 950u}) EXPECT_NEAR(lodOf(at(img, x, y)), outer, 0.05f) << x << "," << y;
    EXPECT_NEAR(lodOf(at(img, 500, 420)), outer, 0.05f);
  }
}

// With target and window blends at 0 and no trail, only distance from the mouse blurs. Range 40
// renders identical to 120, so smaller ranges are raised to 120; 240 changes over 1000 pixels, so
// larger ranges are kept.
TEST_F(CompositorShader, FarRangeBelow120ActsAs120) {
  typicalFrame(state, settings);
  state.smart.targetBlend = 0.0f;
  state.smart.windowBlend = 0.0f;
  state.trailPoints.clear();
  settings.normalRangePx = 120.0f;
  const auto at120 = render(built(), true);
  settings.normalRangePx = 40.0f;
  EXPECT_EQ(compare(render(built(), true), at120).differing, 0u);
  settings.normalRangePx = 240.0f;
  EXPECT_GT(compare(render(built(), true), at120).differing, 1000u);
}

TEST_F(CompositorShader, GhostsOfKinds5And6ChangeNothing) {
  typicalFrame(state, settings);
  state.smart.windowBlend = 0.0f;
  state.trailPoints.clear();
  const auto none = render(built(), true);
  // The TextSelection and WindowHold ghosts must leave every pixel as it was, while the
  // ElementKind1 ghost must change over 1000.
  for (TargetKind kind : {TextSelection, WindowHold, ElementKind1}) {
    GhostRect g;
    g.rect = {100, 80, 260, 160, kind, true};
    // Each ghost starts at Now with strength 1, so a lack of change cannot come from a faded
    // ghost.
    g.startTick = Now;
    g.durationMs = 6500;
    g.strength = 1.0f;
    state.ghosts.assign(1, g);
    const Compare r = compare(render(built(), true), none);
    if (kind == ElementKind1) EXPECT_GT(r.differing, 1000u) << "a kind 1 ghost must clear its rectangle";
    else EXPECT_EQ(r.differing, 0u) << "kind " << kind;
  }
}

TEST_F(CompositorShader, SelectionCountLimitsWhatIsCleared) {
  typicalFrame(state, settings);
  state.smart.windowBlend = 0.0f;
  state.trailPoints.clear();
  CompositorConstants c = built();
  const auto none = render(c, true);
  // Rectangles and meta are edited after building. Here x of selectionMeta is the fade and y the
  // count, and z stays at 2 throughout.
  c.selectionRects[0] = {700, 40, 900, 60};
  c.selectionRects[1] = {100, 500, 300, 520};
  c.selectionMeta = {1.0f, 0.0f, 2.0f, 0.0f};
  EXPECT_EQ(compare(render(c, true), none).differing, 0u) << "count 0 with a full fade clears nothing";

  // With a count of 1, rectangle 0 is sharp at its centre (800, 50) and rectangle 1 (centre 200,
  // 510) stays blurred. Emptying rectangle 1 then changes nothing, so slots past the count are
  // never read.
  c.selectionMeta.y = 1.0f;
  const auto one = render(c, true);
  EXPECT_EQ(at(one, 800, 50), bgra(0, 0, 200)) << "the counted rectangle is sharp";
  EXPECT_GT(lodOf(at(one, 200, 510)), 1.0f) << "the rectangle beyond the count is ignored";
  c.selectionRects[1] = {};
  EXPECT_EQ(compare(render(c, true), one).differing, 0u);
}

TEST_F(CompositorShader, LodJustBelowTheThresholdReturnsTheExactOriginal) {
  typicalFrame(state, settings);
  state.trailPoints.clear();
  state.smart.window = {100, 100, 400, 300, WindowContext, true};
  // At 0.0179, outside the window, the exact original (blue 200) is returned. At 0.0181 a mip
  // sample is taken, mixing in 1.81% of level 1 (blue 0): 200 x (1 - 0.0181) is about 196.4, hence
  // the bound of 197.
  settings.windowOuterBlur = 0.0179f;
  auto img = render(built(), true);
  EXPECT_EQ(at(img, 800, 450), bgra(0, 0, 200));
  EXPECT_EQ(at(img, 600, 50), bgra(0, 0, 200));
  settings.windowOuterBlur = 0.0181f;
  img = render(built(), true);
  EXPECT_LE(blue(at(img, 800, 450)), 197u) << "a mip sample at LOD 0.0181 mixes in level 1";
}

TEST_F(CompositorShader, PresetsSelectByThresholdsAndThreeAndAboveAreNight) {
  typicalFrame(state, settings);
  state.sleep.deepBlend = 1.0f;
  settings.darkness = 0.5f;
  auto withPreset = [&](float preset) {
    CompositorConstants c = built();
    c.atmoMeta.y = preset;
    return render(c, false);
  };
  const auto night = withPreset(3.0f);
  for (float p : {4.0f, 7.0f, 2.5f, 100.0f}) EXPECT_EQ(compare(withPreset(p), night).differing, 0u) << p;
  const auto gradient = withPreset(2.0f);
  EXPECT_GT(compare(gradient, night).differing, 1000u);
  EXPECT_EQ(compare(withPreset(2.49f), gradient).differing, 0u);
  const auto mono = withPreset(1.0f);
  EXPECT_EQ(compare(withPreset(0.5f), mono).differing, 0u);
  EXPECT_EQ(compare(withPreset(1.49f), mono).differing, 0u);
  EXPECT_GT(compare(withPreset(0.0f), mono).differing, 1000u);
  EXPECT_EQ(compare(withPreset(0.49f), withPreset(0.0f)).differing, 0u);
}

TEST_F(CompositorShader, BlurGrowsWithDistanceFromTheMouse) {
  typicalFrame(state, settings);
  state.smart.targetBlend = 0.0f;
  state.smart.windowBlend = 0.0f;
  state.trailPoints.clear();
  // The mouse sits at the left end of the middle row, so the LOD is read outward along one line
  // every 10 px.
  state.cursor.cursorPx = {20.0f, 270.0f};
  const auto img = render(built(), true);
  float previous = 0.0f;
  for (uint32_t x = 20; x < W; x += 10) {
    const float lod = lodOf(at(img, x, 270));
    EXPECT_GE(lod, previous - 0.041f) << "x=" << x;  // one step of the probe's quantisation
    // previous keeps the running maximum, so a dip within tolerance does not lower the bar for the
    // samples after it.
    previous = std::max(previous, lod);
  }
  EXPECT_EQ(at(img, 20, 270), bgra(0, 0, 200)) << "sharp under the mouse";
  EXPECT_GT(previous, 4.0f);
}

TEST_F(CompositorShader, LidAlphaOneShowsTheLevel58SmoothingWithFocusOff) {
  // Default state leaves focus off, so the lid alone must give LOD 5.8 at every point of a sparse
  // grid.
  CompositorConstants c = built(1.0f);  // focus off, nothing else
  const auto img = render(c, true);
  for (uint32_t y = 5; y < H; y += 53)
    for (uint32_t x = 5; x < W; x += 97) EXPECT_NEAR(lodOf(at(img, x, y)), 5.8f, 0.05f) << x << "," << y;
}

// The branches that skip a term of zero weight for the whole frame must not
// change a pixel: the program's shader against the literal one.
TEST_F(CompositorShader, ZeroWeightSkipsLeaveEveryPixelUnchanged) {
  struct Case {
    const char* name;
    void (*make)(EffectState&, Settings&);
    float lid;
  };
  // Each case builds its frame from fresh state and settings, and the lid level is passed to build
  // separately.
  const Case cases[] = {
      {"typical", [](EffectState& st, Settings& s) { typicalFrame(st, s); }, 0.0f},
      {"full load", [](EffectState& st, Settings& s) { fullLoadFrame(st, s); }, 0.6f},
      {"full load, lid 0", [](EffectState& st, Settings& s) { fullLoadFrame(st, s); }, 0.0f},
      {"focus faded out, lid", [](EffectState& st, Settings& s) { fullLoadFrame(st, s); st.focusFade = 0.0f; }, 0.3f},
      {"asleep over full lists, no deep sleep",
       [](EffectState& st, Settings& s) {
         fullLoadFrame(st, s);
         st.sleep.deepBlend = 0.0f;
       },
       0.0f},
      {"nearly asleep over full lists", [](EffectState& st, Settings& s) { fullLoadFrame(st, s); st.sleep.sleepBlend = 0.99f; },
       0.6f},
      {"deep gradient, asleep (the fog is not read)",
       [](EffectState& st, Settings& s) {
         fullLoadFrame(st, s);
         s.preset = 2;
       },
       0.0f},
      {"falling asleep in the mist: the cloud and the fog both read",
       [](EffectState& st, Settings& s) {
         fullLoadFrame(st, s);
         s.preset = 0;
         s.fog = 1.0f;
         st.sleep.sleepBlend = 0.8f;
       },
       0.0f},
      {"sleep only",
       [](EffectState& st, Settings& s) {
         typicalFrame(st, s);
         st.sleep.sleepBlend = 0.7f;
       },
       0.0f},
      {"deep mist, scrub off",
       [](EffectState& st, Settings& s) {
         fullLoadFrame(st, s);
         s.preset = 0;
         s.scrubEnabled = false;
         st.sleep.sleepBlend = 0.0f;
       },
       0.0f},
      {"partly filled lists, an expired trail between live ones",
       [](EffectState& st, Settings& s) {
         typicalFrame(st, s);
         st.trailPoints[1].startTick = Now - 10000;  // weight 0, slot still filled
         GhostRect g;
         g.rect = {100, 80, 260, 160, TextSelection, true};
         g.startTick = Now;
         g.durationMs = 6500;
         g.strength = 1.0f;
         st.ghosts.push_back(g);
         g.rect = {500, 600, 700, 700, ElementKind1, true};
         st.ghosts.push_back(g);
         for (int i = 0; i < 3; ++i) st.selection.rects.push_back({100.0f, 300.0f + 30 * i, 400.0f, 320.0f + 30 * i, TextSelection, true});
         st.selection.heldAt = Now - 100;
         for (int i = 0; i < 5; ++i) st.scrubPoints.push_back({800.0f + 20 * i, 100.0f, i == 2 ? 0.0f : 0.9f, Now, 9000});
       },
       0.0f},
      {"many ghosts and selection rectangles, few trail and heat points",
       [](EffectState& st, Settings& s) {
         fullLoadFrame(st, s);
         st.sleep = SleepState{};
         st.trailPoints.resize(1);
         st.scrubPoints.resize(2);
       },
       0.0f},
      {"many trail and heat points, few ghosts and selection rectangles",
       [](EffectState& st, Settings& s) {
         fullLoadFrame(st, s);
         st.sleep = SleepState{};
         st.ghosts.resize(1);
         st.selection.rects.resize(2);
       },
       0.0f},
      {"nothing but the picture", [](EffectState& st, Settings& s) { typicalFrame(st, s); st.focusFade = 0.0f; }, 0.0f},
      {"half focus, no window",
       [](EffectState& st, Settings& s) {
         fullLoadFrame(st, s);
         st.focusFade = 0.5f;
         st.smart.windowBlend = 0.0f;
         st.sleep = SleepState{};
       },
       0.0f},
  };
  // Constants are collected first, then each frame is rendered with both shaders.
  std::vector<std::pair<std::string, CompositorConstants>> frames;
  for (const Case& k : cases) {
    EffectState st;
    Settings s;
    k.make(st, s);
    frames.emplace_back(k.name, build(st, s, W, H, k.lid));
  }
  // And the frame types that the Direct3D 11 run compares with this build.
  static_assert(FrameW == W && FrameH == H);
  for (const FrameType& f : frameTypes()) frames.emplace_back("frame type " + f.name, build(f));
  for (const auto& [name, c] : frames) {
    SCOPED_TRACE(name);
    // Both renders share one target; the first readback is a copy, taken before the second draw
    // overwrites it.
    const Compare r = compare(render(c, false), render(c, false, true));
    // A positive sleepMeta.x or atmoMeta.x marks frames in which the noise is evaluated.
    if (c.sleepMeta.x > 0.0f || c.atmoMeta.x > 0.0f) {
      // The noise hashes frac() of large products: a last-bit difference in
      // how the compiler rounds a division reaches at most 1/255 at a few
      // pixels, nothing more.
      EXPECT_LE(r.maxDiff, 1);
      // W x H / 10000 is 518400 / 10000, which is 51 pixels in integer division.
      EXPECT_LE(r.differing, size_t(W) * H / 10000) << "max difference " << r.maxDiff;
    } else {
      EXPECT_EQ(r.differing, 0u) << "max difference " << r.maxDiff;
    }
  }
}

// Against the picture itself, within the filtering tolerance of 2/255: the
// 9-tap smoothing at the outer blur level, as the sampler computes it.
TEST_F(CompositorShader, OuterBlurMatchesACpuTrilinearSmoothing) {
  typicalFrame(state, settings);
  state.trailPoints.clear();
  state.smart.window = {100, 100, 400, 300, WindowContext, true};
  settings.windowOuterBlur = 2.4f;
  const auto img = render(built(), false);

  const rig::MipChain chain = rig::boxChain(busy(), W, H);
  // The CPU model clamps coordinates to each level's edge, so taps past the border repeat the edge
  // texel.
  auto texel = [&](uint32_t level, int x, int y, int c) {
    const int lw = int(std::max(1u, W >> level)), lh = int(std::max(1u, H >> level));
    x = std::clamp(x, 0, lw - 1);
    y = std::clamp(y, 0, lh - 1);
    return float((chain[level][size_t(y) * lw + x] >> (8 * c)) & 0xFF);
  };
  // Texel centres sit at half-integers. For pixel 520 at level 2 (240 wide), u is 520.5 / 960, so
  // fx = 130.125 - 0.5 = 129.625, which gives x0 = 129 and ax = 0.625.
  auto bilinear = [&](uint32_t level, float u, float v, int c) {
    const float lw = float(std::max(1u, W >> level)), lh = float(std::max(1u, H >> level));
    const float fx = u * lw - 0.5f, fy = v * lh - 0.5f;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float ax = fx - float(x0), ay = fy - float(y0);
    return (texel(level, x0, y0, c) * (1 - ax) + texel(level, x0 + 1, y0, c) * ax) * (1 - ay) +
           (texel(level, x0, y0 + 1, c) * (1 - ax) + texel(level, x0 + 1, y0 + 1, c) * ax) * ay;
  };
  // The sample blends the floor level with the next: LOD 2.4 takes 60% of level 2 and 40% of level
  // 3.
  auto sample = [&](float u, float v, float lod, int c) {
    const uint32_t l0 = uint32_t(std::floor(lod));
    const float f = lod - float(l0);
    return bilinear(l0, u, v, c) * (1 - f) + bilinear(l0 + 1, u, v, c) * f;
  };
  // The nine weights sum to 0.20 + 4 x 0.12 + 4 x 0.08 = 1. The tap offset grows with LOD: at 2.4
  // it is 2^2.4 x 0.792, about 4.18 px, divided by W or H to give texture coordinates.
  auto smoothMip = [&](float u, float v, float lod, int c) {
    const float ox = std::exp2(lod) * (0.54f + lod * 0.105f) / float(W);
    const float oy = std::exp2(lod) * (0.54f + lod * 0.105f) / float(H);
    return 0.20f * sample(u, v, lod, c) +
           0.12f * (sample(u + ox, v, lod, c) + sample(u - ox, v, lod, c) + sample(u, v + oy, lod, c) +
                    sample(u, v - oy, lod, c)) +
           0.08f * (sample(u + ox, v + oy, lod, c) + sample(u - ox, v - oy, lod, c) + sample(u + ox, v - oy, lod, c) +
                    sample(u - ox, v + oy, lod, c));
  };
  int worst = 0;
  // The sampled region lies at least 120 px right of and 100 px below the window, beyond its 92 px
  // feather, so only the outer blur applies there.
  for (uint32_t y = 400; y < 540; y += 11)
    for (uint32_t x = 520; x < 960; x += 13) {
      const float u = (float(x) + 0.5f) / W, v = (float(y) + 0.5f) / H;
      for (int c = 0; c < 3; ++c) {
        // Rounding matches the 8-bit output, and up to 2 levels of difference are tolerated for
        // the sampler's filtering.
        const int expect = int(std::lround(smoothMip(u, v, 2.4f, c)));
        const int got = int((at(img, x, y) >> (8 * c)) & 0xFF);
        worst = std::max(worst, std::abs(expect - got));
      }
    }
  EXPECT_LE(worst, 2);
}

}  // namespace
