// Frames shared by the shader tests and the benchmark: effect states built
// as the program would have them, turned into constants by our own builder.
#pragma once

#include <cstdint>
#include <vector>

#include "gpu/constants.h"

namespace scenes {

constexpr uint64_t Now = 12'345'678;

// BGRA8 texels as uint32 (0xAARRGGBB).
inline uint32_t bgra(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) { return (a << 24) | (r << 16) | (g << 8) | b; }
inline uint32_t red(uint32_t c) { return (c >> 16) & 0xFF; }
inline uint32_t green(uint32_t c) { return (c >> 8) & 0xFF; }
inline uint32_t blue(uint32_t c) { return c & 0xFF; }

// A busy picture: every pixel differs from its neighbours, so any blur shows.
inline std::vector<uint32_t> busyPicture(uint32_t w, uint32_t h) {
  std::vector<uint32_t> px(size_t(w) * h);
  uint32_t s = 0x12345678u;
  for (auto& p : px) {
    s = s * 1664525u + 1013904223u;
    p = bgra((s >> 24) & 0xFF, (s >> 16) & 0xFF, (s >> 8) & 0xFF);
  }
  return px;
}

// Focus on, the mouse in a UI element with its window, a few trails.
inline void typicalFrame(EffectState& st, Settings& s) {
  st = EffectState{};
  s = Settings{};
  st.focusFade = 1.0f;
  st.cursor.cursorPx = {700.0f, 420.0f};
  st.smart.target = {640, 400, 780, 440, ElementKind2, true};
  st.smart.targetBlend = 1.0f;
  st.smart.window = {300, 150, 1500, 900, WindowContext, true};
  st.smart.windowBlend = 1.0f;
  for (int i = 0; i < 4; ++i) st.trailPoints.push_back({600.0f + 30 * i, 430.0f, Now - 500 * i, 3800, 1.0f});
}

// Every residual slot used, lid, sleep and deep sleep on.
inline void fullLoadFrame(EffectState& st, Settings& s) {
  typicalFrame(st, s);
  for (int i = 0; i < 16; ++i) st.trailPoints.push_back({100.0f + 100 * i, 200.0f + 40 * i, Now - 200 * i, 3800, 1.0f});
  for (int i = 0; i < 6; ++i) {
    GhostRect g;
    g.rect = {100.0f + 250 * i, 700, 300.0f + 250 * i, 800, TargetKind(1 + i % 3), true};
    g.startTick = Now - 300 * i;
    g.durationMs = 6500;
    g.strength = 1.0f;
    st.ghosts.push_back(g);
  }
  for (int i = 0; i < 16; ++i)
    st.selection.rects.push_back({200.0f + 20 * i, 100.0f + 18 * i, 600.0f + 20 * i, 116.0f + 18 * i, TextSelection, true});
  st.selection.heldAt = Now - 2000;
  st.clicks.windowHold.rect = {1000, 100, 1800, 700, WindowHold, true};
  st.clicks.windowHold.startTick = Now - 1000;
  st.clicks.windowHold.durationMs = 9500;
  for (int i = 0; i < 24; ++i) st.scrubPoints.push_back({80.0f * i, 950.0f, 0.8f, Now - 100 * i, 20000});
  st.sleep.sleepBlend = 1.0f;
  st.sleep.deepBlend = 1.0f;
  s.preset = 3;
}

// The heaviest frame: every list full, the lid, deep sleep, and the sleep
// blend half-way, so that neither the residual walks nor the sleep hole can
// be cut short.
inline void fallingAsleepFrame(EffectState& st, Settings& s) {
  fullLoadFrame(st, s);
  st.sleep.sleepBlend = 0.5f;
}

inline CompositorConstants build(const EffectState& st, const Settings& s, int32_t w, int32_t h, float lid = 0.0f,
                                 uint64_t now = Now) {
  CompositorConstants c;
  buildCompositorConstants(st, s, OutputRect{0, 0, w, h}, now, lid, c);
  return c;
}

}  // namespace scenes
