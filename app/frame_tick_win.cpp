// The frame tick's platform: Win32 clock, cursor, timer and winmm, the GPU
// pipeline's entry points and the window's own operations.
#include "app/frame_tick_win.h"

#include <windows.h>

#include "app/app_shell.h"
#include "app/frame_tick.h"
#include "app/overlay_pipeline_win.h"
#include "app/overlay_window_win.h"
#include "app/screenshot_win.h"
#include "base/settings.h"
#include "base/settings_win.h"
#include "effects/semantic_link.h"
#include "gpu/compositor.h"
#include "gpu/frame_win.h"
#include "gpu/motion_probe_win.h"

namespace {

using TimePeriodFn = UINT(WINAPI*)(UINT);

uint64_t tickCountWin() { return GetTickCount64(); }

IntPoint cursorPosWin() {
  // A failed read must give (0, 0), never whatever the point held before.
  POINT pt = {0, 0};
  if (!GetCursorPos(&pt)) return IntPoint{};
  return IntPoint{static_cast<int32_t>(pt.x), static_cast<int32_t>(pt.y)};
}

void setTimerWin(void* window, uint32_t ms) { SetTimer(static_cast<HWND>(window), FrameTimerId, ms, nullptr); }

void* loadWinmmWin() {
  // Only from the system folder: a winmm.dll beside the program must not be
  // picked up.
  return LoadLibraryExW(L"winmm.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

void* findProcWin(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

uint32_t callTimePeriodWin(void* entry, uint32_t periodMs) {
  return reinterpret_cast<TimePeriodFn>(entry)(periodMs);
}

constexpr TickPlatform windowsPlatform() {
  TickPlatform p;
  p.tickCount = tickCountWin;
  p.cursorPos = cursorPosWin;
  p.setTimer = setTimerWin;
  p.loadWinmm = loadWinmmWin;
  p.findProc = findProcWin;
  p.callTimePeriod = callTimePeriodWin;
  p.initGpuPipeline = initOverlayPipeline;
  p.releaseGpuResources = releaseOverlayPipeline;
  p.acquireDesktopFrame = acquireOverlayFrame;
  p.renderAndPresent = presentOverlayFrame;
  p.hideOverlay = hideOverlay;
  p.endScreenshotMode = endScreenshotMode;
  p.setSemanticActive = setSemanticActive;
  p.saveSettings = saveSettings;
  p.copyMotionTexels = copyMotionTexels;
  p.readMotionTexels = readMotionTexels;
  p.readBackHalfResFrame = readBackHalfResFrame;
  return p;
}

// A slot left at its default does nothing and fails silently at run time.
static_assert(unboundTickSlots(windowsPlatform()) == 0, "every slot of the Windows binding must be bound");

}  // namespace

void installWindowsTickPlatform() { setTickPlatform(windowsPlatform()); }
