// EffectState: everything the focus effect remembers between frames. One
// process-wide instance, touched only on the overlay window's thread (frame
// tick, mouse hook, window commands, settings windows). Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/geometry.h"

// What an attention rectangle stands for. The values cross into the shader
// and the helper's block, so they are fixed.
enum TargetKind : int32_t {
  MouseFallback = 0,  // 16 x 16 px box around the smoothed cursor, never valid
  ElementKind1 = 1,
  ElementKind2 = 2,
  ElementKind3 = 3,
  WindowContext = 4,
  TextSelection = 5,
  WindowHold = 6,
};

// A rectangle in monitor pixels.
struct AttentionRect {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  TargetKind kind = MouseFallback;
  bool valid = false;
};

// A residual point: trail, click outside an element, dwell without one.
struct TrailPoint {
  float x = 0.0f;
  float y = 0.0f;
  uint64_t startTick = 0;
  uint32_t durationMs = 0;  // 300..60000
  float strength = 0.0f;    // 0.2..1.4
};

// A residual rectangle; also the double-click window hold.
struct GhostRect {
  AttentionRect rect;
  uint64_t startTick = 0;
  uint32_t durationMs = 0;  // 300..60000
  float strength = 0.0f;    // 0.2..1.25
};

// A scrub heat point.
struct HeatPoint {
  float x = 0.0f;
  float y = 0.0f;
  float heat = 0.0f;  // 0.02..1
  uint64_t tick = 0;  // last heat update; the point's life runs from here
  uint32_t holdMs = 0;
};

// Kept by the frame tick and seeded by the focus toggle.
struct CursorState {
  FloatPoint cursorPx;       // smoothed cursor, monitor pixels
  uint64_t lastMotionAt = 0; // last move of more than 3 px; 0 = none yet
  IntPoint lastMotionPos;    // screen pixels; the 3 px rule measures from here
  IntPoint trailSamplePos;   // screen pixels at the last trail/scrub step
  uint64_t lastTrailAt = 0;
  uint64_t lastScrubAt = 0;
};

struct DwellState {
  IntPoint anchor;           // screen pixels where the dwell started
  uint64_t startAt = 0;      // 0 = no dwell
  bool qualified = false;
  AttentionRect element;     // copy of the raw target; all zero when none
};

struct SmartTargetState {
  AttentionRect rawTarget;
  AttentionRect target;      // smoothed; the compositor's targetRect
  float targetBlend = 0.0f;
  AttentionRect rawWindow{0.0f, 0.0f, 0.0f, 0.0f, WindowContext, false};
  AttentionRect window{0.0f, 0.0f, 0.0f, 0.0f, WindowContext, false};
  float windowBlend = 0.0f;
  int32_t lastLoggedKind = -1;
  int32_t lastLoggedWindowWidth = 0;
  int32_t lastLoggedWindowHeight = 0;
};

struct ClickState {
  bool buttonDown = false;
  IntPoint downPos;
  uint64_t lastClickAt = 0;  // 0 = none
  IntPoint lastClickPos;
  GhostRect windowHold{AttentionRect{0.0f, 0.0f, 0.0f, 0.0f, WindowHold, false}, 0, 0, 1.0f};
};

struct SelectionState {
  bool pending = false;
  AttentionRect dragRect{0.0f, 0.0f, 0.0f, 0.0f, TextSelection, false};
  IntPoint dragStartPos;
  IntPoint dragEndPos;
  uint64_t releasedAt = 0;
  std::vector<AttentionRect> rects;  // at most 16
  uint64_t heldAt = 0;
  bool preFrameWanted = false;
  bool preFrameValid = false;
  std::vector<uint32_t> preFramePixels;  // half-resolution, row by row
  int32_t preFrameWidth = 0;
  int32_t preFrameHeight = 0;
};

struct MotionProbeState {
  uint64_t lastProbeAt = 0;
  int32_t stagingIndex = 0;
  bool stagingPrimed = false;
  uint64_t snapshot[16] = {};  // 4 x row + column
  bool baselineValid = false;
  uint64_t contentChangedAt = 0;
  bool contentMoving = false;
};

struct SleepState {
  bool sleeping = false;
  uint64_t sleepStartAt = 0;
  float sleepBlend = 0.0f;
  float deepBlend = 0.0f;
  bool dispersing = false;
  uint64_t wakeStartAt = 0;
  float sleepAtWake = 0.0f;
  float deepAtWake = 0.0f;
  float wakeProgress = 0.0f;
  uint32_t naturalWakeMs = 0;
  float wakeEnergy = 0.0f;
  uint64_t energyLastAt = 0;
  IntPoint energyLastPos;
  FloatPoint energyLastDelta;
  bool energyHalfLogged = false;
  bool energyNearFullLogged = false;
};

// Capacities of the residual vectors.
constexpr std::size_t MaxTrailPoints = 16;
constexpr std::size_t MaxGhosts = 6;
constexpr std::size_t MaxHeatPoints = 24;
constexpr std::size_t MaxSelectionRects = 16;

struct EffectState {
  bool focusOn = false;
  float focusFade = 0.0f;      // 0..1, linear
  uint64_t lastTickAt = 0;     // 0 = no tick yet
  bool lidActive = false;
  uint64_t lidStartAt = 0;
  uint64_t lidRequestedAt = 0;
  std::vector<TrailPoint> trailPoints;
  std::vector<GhostRect> ghosts;
  std::vector<HeatPoint> scrubPoints;
  CursorState cursor;
  DwellState dwell;
  SmartTargetState smart;
  ClickState clicks;
  SelectionState selection;
  MotionProbeState motion;
  SleepState sleep;
};

// The process-wide instance.
extern EffectState effectState;

// ((6t - 15)t + 10)t^3 of t = clamp01(x), in single precision.
float smootherstep(float x);

// What a release of the GPU pipeline takes from the effect: the probe's
// staging pair and its baseline (the next output may be another monitor),
// and any pre-frame of a drag, whose pixels belonged to the old capture. The
// pre-frame's storage is kept for the next drag.
void resetEffectForPipelineRelease(EffectState& state);
