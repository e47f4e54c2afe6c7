// A fake platform and GPU for running the real frame tick, pacing and focus
// transitions natively, against the process-wide records.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "app/app_shell.h"
#include "app/frame_tick.h"
#include "base/settings.h"
#include "effects/effect_state.h"
#include "gpu/compositor.h"

struct FakeWorld {
  // Clock and cursor.
  uint64_t now = 100000;
  IntPoint cursor;
  int cursorReads = 0;

  // Timer and winmm.
  std::vector<uint32_t> setTimerCalls;
  bool winmmPresent = true;
  uint32_t beginResult = 0;
  int winmmLoads = 0;
  int beginCalls = 0;
  int endCalls = 0;

  // GPU: a build succeeds on the monitor under the cursor (the first one when
  // none contains it); acquisition and presents as configured.
  std::vector<OutputRect> monitors{OutputRect{0, 0, 1920, 1080}};
  bool buildSucceeds = true;
  // Monitors whose build fails (a turned one) after taking their rectangle,
  // as the real build does before it looks at the duplication.
  std::vector<OutputRect> unbuildable;
  int initCalls = 0;
  int releaseCalls = 0;
  bool acquireSucceeds = true;
  bool frameArrives = true;
  int acquireCalls = 0;
  bool presentSucceeds = true;
  int presentCalls = 0;
  float lastLidAlpha = -1.0f;
  uint64_t lastPresentNow = 0;

  // Window, screenshot mode, helper link, settings file.
  int hideCalls = 0;
  int endScreenshotCalls = 0;
  std::vector<bool> semanticActiveCalls;
  int saveCalls = 0;

  std::vector<std::string> log;

  // Content-motion probe: a copy puts the screen's texels at that moment into
  // the staging texture it names; a read gives what that texture holds.
  uint64_t screenTexels[16] = {};
  uint64_t stagingTexels[2][16] = {};
  std::vector<int32_t> motionCopyTargets;
  std::vector<IntPoint> lastMotionPoints;
  std::vector<int32_t> motionReadSources;
  bool motionMapFails = false;

  // Half-resolution read-backs: each call takes the next frame; none left
  // (or readBackFails) is a failed read-back.
  std::deque<std::vector<uint32_t>> halfResFrames;
  bool readBackFails = false;
  int readBackCalls = 0;
};

extern FakeWorld fake;

// Resets the records (settings at their defaults, an overlay window, no
// timer), the fake world and the log collector, and installs the fake.
void resetWorld();

// The log lines that equal text.
int countLog(const std::string& text);
