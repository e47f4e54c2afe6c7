// Draws every frame type of frame_types.h with the program's shaders,
// compiled by glslang, on lavapipe, and writes each picture as raw BGRA
// (FrameW x FrameH, rows from the top) to OUTDIR/<name>.bgra. The Wine 10
// run draws the same frames through Direct3D 11 and compares against these.
// usage: shader_reference_frames OUTDIR
#include <cstdio>
#include <fstream>
#include <string>

#include "frame_types.h"
#include "gpu/shader_text.h"
#include "rig.h"

using namespace scenes;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::string error;
  const auto vs = rig::compileHlsl(fullscreenVsHlsl, "vert", &error);
  const auto ps = error.empty() ? rig::compileHlsl(compositorPsHlsl, "frag", &error) : std::vector<uint32_t>{};
  rig::Rig r;
  if (!error.empty() || !r.init()) {
    std::fprintf(stderr, "%s\n", error.empty() ? r.error().c_str() : error.c_str());
    return 1;
  }
  const rig::Texture picture = r.makeBlitMipTexture(FrameW, FrameH, comparisonPicture(FrameW, FrameH));
  const rig::Texture target = r.makeTarget(FrameW, FrameH);
  const rig::Pass pass = r.makePass(vs, ps, FrameW, FrameH);
  if (!pass.pipeline) {
    std::fprintf(stderr, "%s\n", r.error().c_str());
    return 1;
  }
  int written = 0;
  for (const FrameType& f : frameTypes()) {
    const CompositorConstants c = build(f);
    r.run({{&pass, &picture, &c, sizeof(c), &target}});
    const std::vector<uint32_t> pixels = r.readBack(target);
    const std::string path = dir + "/" + f.name + ".bgra";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size() * 4));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    ++written;
  }
  std::printf("%d lavapipe frames in %s\n", written, dir.c_str());
  return 0;
}
