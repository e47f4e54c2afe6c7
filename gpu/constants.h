// CompositorConstants: the shader constants of one frame, laid out exactly as
// the compositor's cbuffer C (register b0), and the platform-free builder that
// fills it from the effect state and the settings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/settings.h"
#include "effects/effect_state.h"
#include "gpu/compositor.h"

struct Float4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;
};

constexpr std::size_t ConstTrailSlots = 16;
constexpr std::size_t ConstGhostSlots = 6;
constexpr std::size_t ConstSelectionSlots = 16;
constexpr std::size_t ConstHeatSlots = 24;

// 83 registers; HLSL packing: nothing straddles a 16-byte register and every
// array element takes a whole register.
struct CompositorConstants {
  float invSize[2];
  float mousePx[2];
  float focusAlpha;
  float lidAlpha;
  float radius;
  float feather;
  float blurScale;
  float pad0[3];
  Float4 trails[ConstTrailSlots];
  Float4 targetRect;
  Float4 targetMeta;
  Float4 ghostRects[ConstGhostSlots];
  Float4 ghostMeta[ConstGhostSlots];
  Float4 windowRect;
  Float4 windowMeta;
  Float4 selectionRects[ConstSelectionSlots];
  Float4 selectionMeta;
  Float4 windowHoldRect;
  Float4 windowHoldMeta;
  Float4 sleepMeta;
  Float4 effectMeta;
  Float4 heatPoints[ConstHeatSlots];
  Float4 scrubMeta;
  Float4 atmoMeta;
  Float4 atmoMeta2;
};

static_assert(sizeof(CompositorConstants) == 1328, "cbuffer C is 83 registers");
static_assert(offsetof(CompositorConstants, invSize) == 0);
static_assert(offsetof(CompositorConstants, mousePx) == 8);
static_assert(offsetof(CompositorConstants, focusAlpha) == 16);
static_assert(offsetof(CompositorConstants, lidAlpha) == 20);
static_assert(offsetof(CompositorConstants, radius) == 24);
static_assert(offsetof(CompositorConstants, feather) == 28);
static_assert(offsetof(CompositorConstants, blurScale) == 32);
static_assert(offsetof(CompositorConstants, pad0) == 36);
static_assert(offsetof(CompositorConstants, trails) == 48);
static_assert(offsetof(CompositorConstants, targetRect) == 304);
static_assert(offsetof(CompositorConstants, targetMeta) == 320);
static_assert(offsetof(CompositorConstants, ghostRects) == 336);
static_assert(offsetof(CompositorConstants, ghostMeta) == 432);
static_assert(offsetof(CompositorConstants, windowRect) == 528);
static_assert(offsetof(CompositorConstants, windowMeta) == 544);
static_assert(offsetof(CompositorConstants, selectionRects) == 560);
static_assert(offsetof(CompositorConstants, selectionMeta) == 816);
static_assert(offsetof(CompositorConstants, windowHoldRect) == 832);
static_assert(offsetof(CompositorConstants, windowHoldMeta) == 848);
static_assert(offsetof(CompositorConstants, sleepMeta) == 864);
static_assert(offsetof(CompositorConstants, effectMeta) == 880);
static_assert(offsetof(CompositorConstants, heatPoints) == 896);
static_assert(offsetof(CompositorConstants, scrubMeta) == 1280);
static_assert(offsetof(CompositorConstants, atmoMeta) == 1296);
static_assert(offsetof(CompositorConstants, atmoMeta2) == 1312);

// Remaining life of a residual record: 1 at its start, 0 at its end, 0 for a
// start after now (the unsigned age is then huge); a duration of 0 counts as 1 ms.
float remainingLife(uint64_t now, uint64_t start, uint32_t durationMs);

// Tables by target kind (unknown kinds use the last row).
float targetRangeForKind(int32_t kind);
float targetCornerForKind(int32_t kind);
float ghostCornerForKind(int32_t kind);

// The whole record for one frame; every byte not filled is 0.
void buildCompositorConstants(const EffectState& state, const Settings& s, const OutputRect& output,
                              uint64_t now, float lidAlpha, CompositorConstants& out);
