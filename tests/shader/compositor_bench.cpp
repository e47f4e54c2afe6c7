// Timing of one full-screen pass at 1920x1080 on lavapipe: the compositor for
// a typical and a full-load frame against the floor of any full-screen pass
// (one sample per pixel) and a plain two-pass separable Gaussian (33 taps per
// pass). Prints the figures and the ratios; exits 1 when the compositor costs
// more than the Gaussian. HALCYRA_BENCH_PS=file.hlsl times another pixel
// shader in the compositor's place (to weigh a change before making it).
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
  const double tCopy = time({{&copyPass, &tex, inv, sizeof(inv), &target}});
  const double tGauss =
      time({{&gaussH, &tex, inv, sizeof(inv), &middle}, {&gaussV, &middle, inv, sizeof(inv), &target}});

  std::printf("lavapipe, %ux%u, fastest of %d runs (ms per frame)\n", W, H, repeat);
  std::printf("  compositor, typical frame     %8.2f ms  (%.2fx copy, %.2fx gaussian)\n", tTypical, tTypical / tCopy,
              tTypical / tGauss);
  std::printf("  compositor, full-load frame   %8.2f ms  (%.2fx copy, %.2fx gaussian)\n", tFull, tFull / tCopy,
              tFull / tGauss);
  std::printf("  copy pass (1 sample/pixel)    %8.2f ms\n", tCopy);
  std::printf("  gaussian 2 x 33 taps          %8.2f ms\n", tGauss);
  return tFull <= tGauss && tTypical <= tGauss ? 0 : 1;
}
