// Not a test: the time of one whole frame tick of the effect engine at full
// load, natively, with the constants build that the present would do. Every
// residual list is full (16 trail points, 6 ghosts, 16 selection rectangles,
// 24 heat points), the helper's block publishes an element, a window and 16
// selection rectangles, and each tick resolves a drag from them, probes the
// content, feeds the wake energy of a running dispersion and re-heats a scrub
// point. Prints "tick_engine_full_us <value> us". Run it from an optimised
// build without sanitizers (scripts/bench.sh).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app_shell.h"
#include "app/frame_tick.h"
#include "base/log.h"
#include "base/settings.h"
#include "app/commands.h"
#include "effects/effect_state.h"
#include "effects/focus.h"
#include "effects/semantic_link.h"
#include "gpu/compositor.h"
#include "gpu/constants.h"

namespace {

uint64_t clockNow = 10'000'000;
IntPoint cursorAt{700, 420};
uint64_t stagingTexels[2][16];
CompositorConstants constantsImage;
volatile float sink;
int windowToken;
int pipelineToken[4];
long exactResolutions = 0;

TickPlatform benchPlatform() {
  TickPlatform p;
  p.tickCount = [] { return clockNow; };
  p.cursorPos = [] { return cursorAt; };
  p.initGpuPipeline = [] {
    gpuPipeline.outputRect = OutputRect{0, 0, 1920, 1080};
    gpuPipeline.gpuReady = true;
    return true;
  };
  p.acquireDesktopFrame = [] {
    gpuPipeline.frameReady = true;
    return true;
  };
  p.renderAndPresent = [](uint64_t now, float lidAlpha) {
    buildCompositorConstants(effectState, settings, gpuPipeline.outputRect, now, lidAlpha, constantsImage);
    sink = constantsImage.atmoMeta2.z;
    return true;
  };
  p.copyMotionTexels = [](int32_t index, const IntPoint* points) {
    for (int k = 0; k < 16; ++k) stagingTexels[index & 1][k] = uint64_t(points[k].x) * 2654435761u ^ points[k].y;
  };
  p.readMotionTexels = [](int32_t index, uint64_t* texels) {
    std::copy(stagingTexels[index & 1], stagingTexels[index & 1] + 16, texels);
    return true;
  };
  return p;
}

void fillResiduals(EffectState& st, uint64_t now) {
  st.trailPoints.clear();
  for (int i = 0; i < 16; ++i) st.trailPoints.push_back({100.0f + 100 * i, 200.0f + 40 * i, now - 200 * i, 3800, 1.0f});
  st.ghosts.clear();
  for (int i = 0; i < 6; ++i) {
    GhostRect g;
    g.rect = {100.0f + 250 * i, 700, 300.0f + 250 * i, 800, TargetKind(1 + i % 3), true};
    g.startTick = now - 300 * i;
    g.durationMs = 6500;
    g.strength = 1.0f;
    st.ghosts.push_back(g);
  }
  st.scrubPoints.clear();
  for (int i = 0; i < 24; ++i) st.scrubPoints.push_back({700.0f + 30 * (i % 2), 420.0f + 90 * i, 0.5f, now, 20000});
  st.clicks.windowHold.rect = {1000, 100, 1800, 700, WindowHold, true};
  st.clicks.windowHold.startTick = now;
  st.clicks.windowHold.durationMs = 9500;
}

SemanticSharedBlock block;

void publishHelperBlock() {
  initialiseSemanticBlock(block, true);
  block.sequence = 41;
  block.elementValid = 1;
  block.elementKind = 2;
  const float element[4] = {640, 400, 780, 440};
  const float window[4] = {300, 150, 1500, 900};
  std::copy(element, element + 4, block.elementBounds);
  block.windowValid = 1;
  std::copy(window, window + 4, block.windowBounds);
  block.selectionCount = 16;
  for (int i = 0; i < 16; ++i) {
    const float r[4] = {600.0f + 4 * i, 380.0f + 18 * i, 900.0f + 4 * i, 394.0f + 18 * i};
    std::copy(r, r + 4, block.selectionBounds[i]);
  }
  semanticLink.block = &block;
}

// What each tick finds: a drag to resolve, a probe due, a dispersion halfway.
void armTick(const SleepState& dispersing) {
  EffectState& st = effectState;
  st.selection.pending = true;
  st.selection.releasedAt = clockNow - 200;
  st.selection.dragRect = {600, 380, 900, 700, TextSelection, true};
  st.motion.lastProbeAt = clockNow - 400;
  st.sleep = dispersing;
  // The residuals stay young, so that expiry never thins the load.
  for (size_t i = 0; i < st.trailPoints.size(); ++i) st.trailPoints[i].startTick = clockNow - 200 * i;
  for (size_t i = 0; i < st.ghosts.size(); ++i) st.ghosts[i].startTick = clockNow - 300 * i;
  for (HeatPoint& h : st.scrubPoints) h.tick = clockNow - 100;
  st.clicks.windowHold.startTick = clockNow - 100;
  // Moves of 2 px: the trail and scrub steps run and the wake energy takes a
  // step, while the 3 px rule keeps the cursor resting for the probe.
  cursorAt.x = cursorAt.x == 700 ? 702 : 700;
}

}  // namespace

int main(int argc, char** argv) {
  const int ticks = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 200000;
  // Counts the ticks that resolved the drag from the helper's rectangles.
  setLogSink([](const char* text) {
    if (std::strncmp(text, "SELECTION exact UIA rects=16 ", 29) == 0) ++exactResolutions;
  });
  setTickPlatform(benchPlatform());
  settings = Settings{};
  appShell = AppShell{};
  appShell.overlayWindow = &windowToken;
  publishHelperBlock();

  toggleFocus();
  frameTick();  // builds the pipeline and draws the first frame
  GpuPipeline& g = gpuPipeline;
  g.context = reinterpret_cast<ID3D11DeviceContext*>(&pipelineToken[0]);
  g.captureTexture = reinterpret_cast<ID3D11Texture2D*>(&pipelineToken[1]);
  g.motionStaging[0] = reinterpret_cast<ID3D11Texture2D*>(&pipelineToken[2]);
  g.motionStaging[1] = reinterpret_cast<ID3D11Texture2D*>(&pipelineToken[3]);
  g.captureFormat = 87;
  effectState.focusFade = 1.0f;
  effectState.cursor.lastMotionAt = clockNow - 5000;
  effectState.smart.window = {300, 150, 1500, 900, WindowContext, true};
  effectState.smart.windowBlend = 1.0f;
  effectState.smart.target = {640, 400, 780, 440, ElementKind2, true};
  effectState.smart.targetBlend = 1.0f;
  fillResiduals(effectState, clockNow);

  SleepState dispersing;
  dispersing.dispersing = true;
  dispersing.wakeStartAt = clockNow;
  dispersing.sleepAtWake = 1.0f;
  dispersing.deepAtWake = 1.0f;
  dispersing.wakeProgress = 0.4f;
  dispersing.naturalWakeMs = 18000;
  dispersing.wakeEnergy = 0.3f;
  dispersing.energyLastAt = clockNow;
  dispersing.energyLastPos = cursorAt;
  dispersing.energyLastDelta = {2.0f, 0.0f};
  dispersing.sleepBlend = 0.9f;
  dispersing.deepBlend = 0.6f;

  long timedTicks = 0;
  auto run = [&](int n) {
    timedTicks += n;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
      clockNow += 50;
      dispersing.energyLastAt = clockNow - 50;
      armTick(dispersing);
      frameTick();
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / n;
  };
  run(ticks / 10);  // warm-up
  // The fastest of five runs: the machine's other load only ever adds time.
  double best = 1e30;
  for (int r = 0; r < 5; ++r) best = std::min(best, run(ticks / 5));

  if (effectState.selection.rects.size() != 16 || effectState.scrubPoints.size() != 24 ||
      effectState.trailPoints.size() != 16 || effectState.ghosts.size() != 6 || !effectState.motion.baselineValid ||
      !effectState.sleep.dispersing || effectState.motion.lastProbeAt != clockNow || exactResolutions != timedTicks ||
      effectState.cursor.lastScrubAt != clockNow) {
    std::fprintf(stderr, "tick bench: the load is not what it should be (rects %zu, heat %zu, trail %zu)\n",
                 effectState.selection.rects.size(), effectState.scrubPoints.size(), effectState.trailPoints.size());
    return 2;
  }
  std::printf("tick_engine_full_us %.3f us\n", best);
  return best < 10.0 ? 0 : 1;
}
