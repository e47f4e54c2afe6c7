// The frame types that the lavapipe build and the program's own Direct3D 11
// path are compared on: one frame per effect term, built as the program would
// have them. Shared by the lavapipe side (reference_frames.cpp) and the
// Windows side (tests/wine10), which must draw the very same constants.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "scenes.h"

namespace scenes {

// The size both sides draw at: the duplication stand-in's mode.
constexpr uint32_t FrameW = 960;
constexpr uint32_t FrameH = 540;

// The desktop both sides start from: gradients and a 48 px checker that the
// coarse mips keep, under a fine noise that only the sharp levels show.
inline std::vector<uint32_t> comparisonPicture(uint32_t w, uint32_t h) {
  std::vector<uint32_t> px(size_t(w) * h);
  uint32_t s = 0x2468ACE1u;
  auto noisy = [&s](int v) {
    s = s * 1664525u + 1013904223u;
    return uint32_t(std::clamp(v + int(s >> 27) - 16, 0, 255));
  };
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      px[size_t(y) * w + x] = bgra(noisy(int(x * 255 / w)), noisy(int(y * 255 / h)),
                                   noisy(((x / 48 + y / 48) % 2) ? 200 : 50));
  return px;
}

struct FrameType {
  std::string name;
  EffectState state;
  Settings settings;
  float lid = 0.0f;
};

inline std::vector<FrameType> frameTypes() {
  std::vector<FrameType> frames;
  auto add = [&](const char* name, auto make, float lid = 0.0f) {
    FrameType f;
    f.name = name;
    make(f.state, f.settings);
    f.lid = lid;
    frames.push_back(std::move(f));
  };
  add("sharp", [](EffectState& st, Settings& s) {
    typicalFrame(st, s);
    st.focusFade = 0.0f;
  });
  add("far-blur", [](EffectState& st, Settings& s) {
    typicalFrame(st, s);
    st.smart.targetBlend = 0.0f;
    st.smart.windowBlend = 0.0f;
    st.trailPoints.clear();
    st.cursor.cursorPx = {40.0f, 60.0f};
    s.normalRangePx = 600.0f;
  });
  add("half-focus", [](EffectState& st, Settings& s) {
    typicalFrame(st, s);
    st.smart.windowBlend = 0.0f;
    st.focusFade = 0.5f;
  });
  add("target", [](EffectState& st, Settings& s) {
    typicalFrame(st, s);
    st.smart.windowBlend = 0.0f;
    st.trailPoints.clear();
    st.smart.target = {300, 150, 600, 260, ElementKind1, true};
  });
  add("window", [](EffectState& st, Settings& s) {
    typicalFrame(st, s);
    st.trailPoints.clear();
    st.smart.window = {120, 80, 700, 460, WindowContext, true};
    st.smart.target = {200, 120, 360, 150, ElementKind3, true};
  });
  add("trails-and-ghosts", [](EffectState& st, Settings& s) {
    typicalFrame(st, s);
    st.smart.windowBlend = 0.0f;
    st.trailPoints.clear();
    for (int i = 0; i < 9; ++i)
      st.trailPoints.push_back({60.0f + 90 * i, 100.0f + 35 * i, Now - 350 * uint64_t(i), 3800, 1.0f});
    for (int i = 0; i < 4; ++i) {
      GhostRect g;
      g.rect = {80.0f + 210 * i, 380, 220.0f + 210 * i, 470, TargetKind(1 + i % 3), true};
      g.startTick = Now - 1200 * uint64_t(i);
      g.durationMs = 6500;
      g.strength = 1.0f;
      st.ghosts.push_back(g);
    }
  });
  add("selections-and-hold", [](EffectState& st, Settings& s) {
    typicalFrame(st, s);
    st.smart.windowBlend = 0.0f;
    st.trailPoints.clear();
    for (int i = 0; i < 5; ++i)
      st.selection.rects.push_back({100.0f + 15 * i, 300.0f + 18 * i, 420.0f + 15 * i, 314.0f + 18 * i, TextSelection, true});
    st.selection.heldAt = Now - 2000;
    st.clicks.windowHold.rect = {560, 60, 900, 330, WindowHold, true};
    st.clicks.windowHold.startTick = Now - 1000;
    st.clicks.windowHold.durationMs = 9500;
  });
  add("heat", [](EffectState& st, Settings& s) {
    typicalFrame(st, s);
    st.smart.windowBlend = 0.0f;
    st.trailPoints.clear();
    for (int i = 0; i < 12; ++i)
      st.scrubPoints.push_back({80.0f + 60 * i, 430.0f + 6 * i, 0.5f + 0.04f * i, Now - 100 * uint64_t(i), 20000});
  });
  add("lid", [](EffectState& st, Settings& s) {
    typicalFrame(st, s);
    st.focusFade = 0.0f;
  }, 0.7f);
  add("sleep", [](EffectState& st, Settings& s) {
    typicalFrame(st, s);
    st.sleep.sleepBlend = 0.7f;
  });
  const char* presets[] = {"deep-mist", "deep-mono", "deep-gradient", "deep-night"};
  for (uint32_t p = 0; p < 4; ++p)
    add(presets[p], [p](EffectState& st, Settings& s) {
      typicalFrame(st, s);
      st.sleep.sleepBlend = 1.0f;
      st.sleep.deepBlend = 0.8f;
      s.preset = p;
      s.fog = 0.6f;
      s.darkness = 0.7f;
    });
  add("full-load-falling-asleep", [](EffectState& st, Settings& s) {
    fallingAsleepFrame(st, s);
  }, 0.6f);
  return frames;
}

inline CompositorConstants build(const FrameType& f) { return build(f.state, f.settings, FrameW, FrameH, f.lid); }

}  // namespace scenes
