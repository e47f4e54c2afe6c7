// Timing of one full-screen pass at 1920x1080 on lavapipe: the compositor for
// a typical, a full-load and a falling-asleep frame against the floor of any
// full-screen pass (one sample per pixel) and a plain two-pass separable
// Gaussian (33 taps per pass). Prints the figures and the ratios, one a line
// as "name value unit"; exits 1 when the compositor costs more than the
// Gaussian. HALCYRA_BENCH_PS=file.hlsl times another pixel shader in the
// compositor's place (to weigh a change before making it).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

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
  const rig::Pass copyPass = r.makePass(vs, copy, W, H);
  const rig::Pass gaussH = r.makePass(vs, gh, W, H);
  const rig::Pass gaussV = r.makePass(vs, gv, W, H);

  EffectState st;
  Settings s;
  typicalFrame(st, s);
  const CompositorConstants typical = build(st, s, W, H);
  fullLoadFrame(st, s);
  const CompositorConstants full = build(st, s, W, H, 0.6f);
  // Falling asleep with residuals on screen: the full lists, the sleep view
  // half in and the mist atmosphere on its way, where the cloud and the fog
  // noise are both taken.
  fullLoadFrame(st, s);
  st.sleep.sleepBlend = 0.5f;
  st.sleep.deepBlend = 0.4f;
  s.preset = 0;
  s.fog = 1.0f;
  const CompositorConstants asleep = build(st, s, W, H);
  const float inv[4] = {1.0f / W, 1.0f / H, 0, 0};

  auto time = [&](const std::vector<rig::Rig::Draw>& draws) {
    r.run(draws, 2);  // warm-up: shader compilation in the driver
    // The fastest of the runs: the machine's other load only ever adds time.
    double best = 1e30;
    for (int i = 0; i < repeat; ++i) best = std::min(best, r.run(draws, 1));
    return best;
  };
  const double tTypical = time({{&compositor, &tex, &typical, sizeof(typical), &target}});
  const double tFull = time({{&compositor, &tex, &full, sizeof(full), &target}});
  const double tAsleep = time({{&compositor, &tex, &asleep, sizeof(asleep), &target}});
  const double tCopy = time({{&copyPass, &tex, inv, sizeof(inv), &target}});
  const double tGauss =
      time({{&gaussH, &tex, inv, sizeof(inv), &middle}, {&gaussV, &middle, inv, sizeof(inv), &target}});

  // One figure a line, "name value unit", for scripts/bench.sh.
  auto frame = [&](const char* name, double ms) {
    std::printf("compositor_%s_ms %.2f ms\n", name, ms);
    std::printf("compositor_%s_vs_copy %.2f x\n", name, ms / tCopy);
    std::printf("compositor_%s_vs_gaussian %.2f x\n", name, ms / tGauss);
  };
  frame("typical", tTypical);
  frame("full_load", tFull);
  frame("falling_asleep", tAsleep);
  std::printf("copy_pass_ms %.2f ms\n", tCopy);
  std::printf("gaussian_2x33_ms %.2f ms\n", tGauss);
  return tFull <= tGauss && tTypical <= tGauss ? 0 : 1;
}
