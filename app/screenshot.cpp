/*
 * Holds screenshot mode's platform-free rules: which key starts or ends it, whether a frame can be
 * frozen, and how its deadline moves. The functions that change state act only on the AppShell and
 * GpuPipeline passed in.
 */
#include "app/screenshot.h"

#include "app/app_shell.h"
#include "gpu/compositor.h"

ScreenshotKey classifyScreenshotKey(uint32_t vk, bool winDown, bool shiftDown, bool screenshotMode) {
  switch (vk) {
    case 0x2C:  // VK_SNAPSHOT
      return ScreenshotKey::TriggerShort;
    case 0x53:  // S
      return winDown && shiftDown ? ScreenshotKey::TriggerLong : ScreenshotKey::None;
    case 0x1B:  // VK_ESCAPE
      return screenshotMode ? ScreenshotKey::RequestEnd : ScreenshotKey::None;
    default:
      return ScreenshotKey::None;
  }
}

bool canFreezeFrame(const AppShell& shell, const GpuPipeline& gpu) {
  return shell.overlayWindow != nullptr && shell.overlayVisible && gpu.gpuReady && gpu.frameReady;
}

void renewScreenshotDeadline(AppShell& shell, bool longMode, uint64_t now) {
  // Once long, a PrintScreen renews the long deadline rather than cutting it.
  if (longMode) shell.screenshotLong = true;
  const uint32_t duration = shell.screenshotLong ? ScreenshotLongMs : ScreenshotShortMs;
  // For example, a short trigger at 10000 gives 11400. A long one at 11000 gives 41000, and a
  // later short trigger at 12000 then gives 42000.
  shell.screenshotDeadline = now + duration;
}

void requestScreenshotEnd(AppShell& shell, uint64_t now) {
  if (!shell.screenshotMode) return;
  // This replaces the deadline outright; with a deadline of 41000 and now 12000, the mode ends at
  // 12850.
  shell.screenshotDeadline = now + ScreenshotEndDelayMs;
}

void clearScreenshotMode(AppShell& shell, GpuPipeline& gpu, bool exclusionRestored) {
  shell.screenshotMode = false;
  shell.screenshotLong = false;
  shell.excludedFromCapture = exclusionRestored;
  shell.screenshotDeadline = 0;
  // Zero makes the taskbar guard due on the next present.
  gpu.lastZOrderGuardAt = 0;
}
