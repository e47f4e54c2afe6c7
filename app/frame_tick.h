// The frame tick and the platform it runs on.
#pragma once

#include <cstdint>
#include <tuple>
#include <vector>

#include "effects/effect_state.h"

// One frame of the program: runs on every WM_TIMER of the frame timer.
void frameTick();

// Everything the frame tick, the frame timer and the focus transitions need
// from the platform, the GPU pipeline and the window. The program installs
// the Win32/Direct3D binding at start (frame_tick_win.cpp); tests install
// fakes. A default-constructed record does nothing: no time, cursor at
// (0, 0), no pipeline, no winmm; code that runs before or without the
// binding therefore stays harmless.
struct TickPlatform {
  // Clock and cursor.
  uint64_t (*tickCount)() = [] { return uint64_t{0}; };
  // Screen pixels; (0, 0) when the position cannot be read.
  IntPoint (*cursorPos)() = [] { return IntPoint{}; };

  // Frame timer (id 1 on window) and winmm's timer resolution.
  void (*setTimer)(void* window, uint32_t ms) = [](void*, uint32_t) {};
  void* (*loadWinmm)() = []() -> void* { return nullptr; };
  void* (*findProc)(void* module, const char* name) = [](void*, const char*) -> void* { return nullptr; };
  // Calls timeBeginPeriod or timeEndPeriod through its entry; 0 = TIMERR_NOERROR.
  uint32_t (*callTimePeriod)(void* entry, uint32_t periodMs) = [](void*, uint32_t) { return uint32_t{97}; };

  // The GPU pipeline.
  bool (*initGpuPipeline)() = [] { return false; };
  void (*releaseGpuResources)() = [] {};
  bool (*acquireDesktopFrame)() = [] { return false; };
  bool (*renderAndPresent)(uint64_t now, float lidAlpha) = [](uint64_t, float) { return false; };

  // The overlay window, screenshot mode, the helper link and the settings file.
  void (*hideOverlay)() = [] {};
  void (*endScreenshotMode)() = [] {};
  void (*setSemanticActive)(bool on) = [](bool) {};
  void (*saveSettings)() = [] {};

  // The content-motion probe: copies the texels at the 16 points (output
  // pixels, row by row) of mip 0 of the capture texture into the given
  // motion staging texture; reads the 16 texels of the other one back into
  // the low bytes of zeroed words (false when it cannot be mapped).
  void (*copyMotionTexels)(int32_t stagingIndex, const IntPoint* points) = [](int32_t, const IntPoint*) {};
  bool (*readMotionTexels)(int32_t stagingIndex, uint64_t* texels) = [](int32_t, uint64_t*) { return false; };
  // Mip 1 of the capture texture, for the text-selection hold.
  bool (*readBackHalfResFrame)(std::vector<uint32_t>& pixels) = [](std::vector<uint32_t>&) { return false; };
};

// Every slot of the record, so that a binding can be checked for slots left
// at their silent defaults. Adding a slot without listing it here fails the
// size check below.
inline constexpr auto tickPlatformSlots =
    std::make_tuple(&TickPlatform::tickCount, &TickPlatform::cursorPos, &TickPlatform::setTimer,
                    &TickPlatform::loadWinmm, &TickPlatform::findProc, &TickPlatform::callTimePeriod,
                    &TickPlatform::initGpuPipeline, &TickPlatform::releaseGpuResources,
                    &TickPlatform::acquireDesktopFrame, &TickPlatform::renderAndPresent, &TickPlatform::hideOverlay,
                    &TickPlatform::endScreenshotMode, &TickPlatform::setSemanticActive, &TickPlatform::saveSettings,
                    &TickPlatform::copyMotionTexels, &TickPlatform::readMotionTexels,
                    &TickPlatform::readBackHalfResFrame);
static_assert(std::tuple_size_v<decltype(tickPlatformSlots)> * sizeof(void (*)()) == sizeof(TickPlatform),
              "every slot of TickPlatform must be listed in tickPlatformSlots");

// How many slots of p still hold the default of a fresh record.
constexpr int unboundTickSlots(const TickPlatform& p) {
  const TickPlatform fresh{};
  return std::apply([&](auto... slot) { return ((p.*slot == fresh.*slot ? 1 : 0) + ... + 0); }, tickPlatformSlots);
}

void setTickPlatform(const TickPlatform& platform);
const TickPlatform& tickPlatform();

// The tick's fixed delays and limits.
constexpr uint64_t MaxTickStepMs = 100;
constexpr float LidFadeMs = 1300.0f;
constexpr uint64_t LidGiveUpMs = 8000;
constexpr uint64_t RetryAfterFailedBuildMs = 1200;
constexpr uint64_t RetryAfterMonitorSwitchMs = 60;
constexpr uint64_t RetryAfterCaptureFailureMs = 550;
constexpr uint64_t RetryAfterPresentFailuresMs = 700;
constexpr uint32_t WaitingTimerMs = 180;
constexpr uint32_t IdleTimerMs = 250;
