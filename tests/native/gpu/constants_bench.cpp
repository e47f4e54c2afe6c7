// One constants build at full load: every residual slot used.
#include <benchmark/benchmark.h>

#include "gpu/constants.h"

// Fills each residual list to its slot count (16 trails, 6 ghosts, 16 selection rectangles, 24
// heat points), so one build writes every slot.
static void BM_BuildConstantsFullLoad(benchmark::State& st) {
  EffectState state;
  Settings settings;
  const uint64_t now = 10'000'000;
  state.focusFade = 0.8f;
  for (int i = 0; i < 16; ++i) state.trailPoints.push_back({float(i * 40), 300.0f, now - i * 100, 3800, 1.0f});
  for (int i = 0; i < 6; ++i) {
    GhostRect g;
    g.rect = {float(i * 50), 100, float(i * 50 + 40), 140, TargetKind(i % 7), true};
    g.startTick = now - i * 200;
    g.durationMs = 6500;
    g.strength = 1.0f;
    state.ghosts.push_back(g);
  }
  for (int i = 0; i < 16; ++i) state.selection.rects.push_back({float(i), 0, float(i) + 5, 5, TextSelection, true});
  state.selection.heldAt = now - 1000;
  for (int i = 0; i < 24; ++i) state.scrubPoints.push_back({float(i * 10), 500.0f, 0.8f, now - i * 50, 5000});
  state.clicks.windowHold.rect = {0, 0, 800, 600, WindowHold, true};
  state.clicks.windowHold.startTick = now - 100;
  state.clicks.windowHold.durationMs = 9500;
  OutputRect output{0, 0, 1920, 1080};
  CompositorConstants c;
  for (auto _ : st) {
    buildCompositorConstants(state, settings, output, now, 0.5f, c);
    benchmark::DoNotOptimize(c);
  }
  // 62 is 16 + 6 + 16 + 24 slots. kIsRate divides by elapsed time and kInvert flips it, so the
  // counter reads time per slot written.
  st.counters["per_entry_ns"] = benchmark::Counter(double(st.iterations()) * 62.0,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildConstantsFullLoad);
