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
// array element takes a whole register. Distances and sizes are in output
// pixels, blur amounts are mip levels. Lanes marked "unread" are filled for
// the record's sake; the compositor ignores them.
struct CompositorConstants {
  float invSize[2];  // 1 / output width, 1 / output height
  float mousePx[2];  // the cursor
  float focusAlpha;  // the focus effect faded in, 0..1, eased
  float lidAlpha;    // the lid effect, 0..1, shown even with the focus off
  float radius;      // unread
  float feather;     // unread
  float blurScale;   // unread
  float pad0[3];
  Float4 trails[ConstTrailSlots];  // x, y: point; z: weight, 0 for an empty slot; w: reach
  Float4 targetRect;               // left, top, right, bottom
  // x: blend of the attention from the mouse to the target, 0..1
  // y: the target's kind (unread)
  // z: the far range of that kind
  // w: the corner radius of that kind
  Float4 targetMeta;
  Float4 ghostRects[ConstGhostSlots];  // left, top, right, bottom
  // x: strength, 0 for an empty slot
  // y: corner radius
  // z: kind; kinds 5 (text selection) and 6 (window hold) are skipped
  // w: unread
  Float4 ghostMeta[ConstGhostSlots];
  Float4 windowRect;  // left, top, right, bottom
  // x: blend of the window's own blur levels in, 0..1
  // y: corner radius
  // z: width of the feather at the window's edge
  // w: blur inside the window, far from the attention
  Float4 windowMeta;
  Float4 selectionRects[ConstSelectionSlots];  // left, top, right, bottom
  // x: strength, 0 with no selection held
  // y: number of rectangles in use
  // z: corner radius
  // w: unread
  Float4 selectionMeta;
  Float4 windowHoldRect;  // left, top, right, bottom
  // x: strength, 0 with no window held
  // y: corner radius
  // z, w: unread
  Float4 windowHoldMeta;
  // x: blend of the sleep effect in, 0..1
  // y: radius of the sharp hole around the mouse
  // z: range from the hole's edge out to the full sleep blur
  // w: the full sleep blur
  Float4 sleepMeta;
  // x: far range around the mouse
  // y: blur at the far range
  // z: blur outside the window
  // w: added to the target's far range
  Float4 effectMeta;
  Float4 heatPoints[ConstHeatSlots];  // x, y: point; z: heat, 0 for an empty slot; w: radius
  // x: strength of the clearing by heat, 0 with scrubbing off
  // y: radius (unread: each heat point carries its own)
  // z: gain (unread)
  // w: longest hold in ms (unread)
  Float4 scrubMeta;
  // x: blend of deep sleep in, 0..1
  // y: preset: 0 mist, 1 mono, 2 gradient, 3 and above night
  // z: darkness, 0..1
  // w: fog, 0..1
  Float4 atmoMeta;
  // x: radius around the mouse that deep sleep reveals
  // y: strength of that reveal
  // z: clock in seconds, wrapping every 600 s (drifts the cloud)
  // w: unread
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
