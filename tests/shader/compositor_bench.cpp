// Timing of one full-screen pass at 1920x1080 on lavapipe: the compositor
// for a typical frame, a full-load frame falling asleep (every list full, the
// lid, deep sleep, the sleep blend half-way), a full-load frame asleep, a
// frame with nothing to do (focus faded out, no lid), the lid alone, and a
// full-load frame falling asleep in the mist (both smoothed samples and both
// noise fields), each against the literal shader on the same frame, and
// against the floor of any full-screen pass (one sample per pixel) and a
// plain two-pass separable Gaussian (33 taps per pass). Prints one figure a
// line as "name value unit" (wall and processor time of each pass, and the
// ratios of processor time); exits 1 when the compositor costs more than the
// literal shader on any frame by more than the spread of the figures
// themselves (timing the literal shader against itself on this shared
// machine gave 0.93 to 1.02). HALCYRA_BENCH_PS=file.hlsl times another pixel
// shader in the compositor's place (to weigh a change before making it).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <time.h>

#include "gpu/shader_text.h"
#include "rig.h"
#include "scenes.h"
#include "test_shader_text.h"

using namespace scenes;

int main(int argc, char** argv) {
  const int repeat = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  constexpr uint32_t W = 1920, H = 1080;
  std::string error;
  const auto vs = rig::compileHlsl(fullscreenVsHlsl, "vert", &error);
  std::string psText = compositorPsHlsl;
  if (const char* alt = std::getenv("HALCYRA_BENCH_PS")) {
    std::ifstream f(alt);
    std::stringstream ss;
    ss << f.rdbuf();
    psText = ss.str();
  }
  const auto ps = error.empty() ? rig::compileHlsl(psText, "frag", &error) : std::vector<uint32_t>{};
  const auto literal = error.empty() ? rig::compileHlsl(compositorReferenceHlsl, "frag", &error) : std::vector<uint32_t>{};
  const auto copy = error.empty() ? rig::compileHlsl(copyPsHlsl, "frag", &error) : std::vector<uint32_t>{};
  const auto gh = error.empty() ? rig::compileHlsl(gaussHPsHlsl, "frag", &error) : std::vector<uint32_t>{};
  const auto gv = error.empty() ? rig::compileHlsl(gaussVPsHlsl, "frag", &error) : std::vector<uint32_t>{};
  rig::Rig r;
  if (!error.empty() || !r.init()) {
    std::fprintf(stderr, "%s\n", error.empty() ? r.error().c_str() : error.c_str());
    return 2;
  }
  const auto picture = busyPicture(W, H);
  const rig::Texture tex = r.makeTexture(W, H, rig::boxChain(picture, W, H));
  const rig::Texture target = r.makeTarget(W, H);
  const rig::Texture middle = r.makeTarget(W, H);
  const rig::Pass compositor = r.makePass(vs, ps, W, H);
  const rig::Pass literalPass = r.makePass(vs, literal, W, H);
  const rig::Pass copyPass = r.makePass(vs, copy, W, H);
  const rig::Pass gaussH = r.makePass(vs, gh, W, H);
  const rig::Pass gaussV = r.makePass(vs, gv, W, H);

  EffectState st;
  Settings s;
  typicalFrame(st, s);
  const CompositorConstants typical = build(st, s, W, H);
  fallingAsleepFrame(st, s);
  const CompositorConstants fallingAsleep = build(st, s, W, H, 0.6f);
  fullLoadFrame(st, s);
  const CompositorConstants asleep = build(st, s, W, H, 0.6f);
  typicalFrame(st, s);
  st.focusFade = 0.0f;
  const CompositorConstants sharp = build(st, s, W, H);
  const CompositorConstants lidOnly = build(st, s, W, H, 0.6f);
  fallingAsleepFrame(st, s);
  s.preset = 0;
  s.fog = 0.6f;
  const CompositorConstants mist = build(st, s, W, H, 0.6f);
  const float inv[4] = {1.0f / W, 1.0f / H, 0, 0};

  struct Timed {
    const char* name;
    std::vector<rig::Rig::Draw> draws;
    double best = 1e30;     // wall time, ms
    double bestCpu = 1e30;  // processor time of all the driver's threads, ms
  };
  std::vector<Timed> timed = {
      {"compositor_typical", {{&compositor, &tex, &typical, sizeof(typical), &target}}},
      {"literal_typical", {{&literalPass, &tex, &typical, sizeof(typical), &target}}},
      {"compositor_full_load_falling_asleep", {{&compositor, &tex, &fallingAsleep, sizeof(fallingAsleep), &target}}},
      {"literal_full_load_falling_asleep", {{&literalPass, &tex, &fallingAsleep, sizeof(fallingAsleep), &target}}},
      {"compositor_full_load_asleep", {{&compositor, &tex, &asleep, sizeof(asleep), &target}}},
      {"literal_full_load_asleep", {{&literalPass, &tex, &asleep, sizeof(asleep), &target}}},
      {"compositor_sharp", {{&compositor, &tex, &sharp, sizeof(sharp), &target}}},
      {"literal_sharp", {{&literalPass, &tex, &sharp, sizeof(sharp), &target}}},
      {"compositor_lid_only", {{&compositor, &tex, &lidOnly, sizeof(lidOnly), &target}}},
      {"literal_lid_only", {{&literalPass, &tex, &lidOnly, sizeof(lidOnly), &target}}},
      {"compositor_mist_falling_asleep", {{&compositor, &tex, &mist, sizeof(mist), &target}}},
      {"literal_mist_falling_asleep", {{&literalPass, &tex, &mist, sizeof(mist), &target}}},
      {"copy_pass", {{&copyPass, &tex, inv, sizeof(inv), &target}}},
      {"gaussian_two_pass", {{&gaussH, &tex, inv, sizeof(inv), &middle}, {&gaussV, &middle, inv, sizeof(inv), &target}}},
  };
  for (Timed& t : timed) r.run(t.draws, 2);  // warm-up: shader compilation in the driver
  // Round after round, so that a change in the machine's other load touches
  // every figure alike; the fastest run of each, since that load only adds.
  // The cost is the processor time: on a busy machine it is the steadier
  // figure, as waiting for a core does not count in it.
  auto cpuMs = [] {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
  };
  for (int i = 0; i < repeat; ++i)
    for (Timed& t : timed) {
      const double start = cpuMs();
      t.best = std::min(t.best, r.run(t.draws, 1));
      t.bestCpu = std::min(t.bestCpu, cpuMs() - start);
    }

  for (const Timed& t : timed) std::printf("%s_ms %.2f ms\n", t.name, t.best);
  for (const Timed& t : timed) std::printf("%s_cpu_ms %.2f ms\n", t.name, t.bestCpu);
  bool within = true;
  constexpr size_t pairs = 6;  // compositor and literal, frame by frame, ahead of the floors
  for (size_t i = 0; i + 1 < 2 * pairs; i += 2) {
    const double ratio = timed[i].bestCpu / timed[i + 1].bestCpu;
    std::printf("%s_vs_literal %.2f x\n", timed[i].name, ratio);
    within = within && ratio <= 1.05;
  }
  std::printf("compositor_full_load_falling_asleep_vs_gaussian %.2f x\n",
              timed[2].bestCpu / timed[2 * pairs + 1].bestCpu);
  return within ? 0 : 1;
}
