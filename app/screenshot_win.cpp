/*
 * Connects screenshot mode to Windows. The keyboard hook classifies each key-down and messages the
 * overlay, whose procedure calls beginScreenshotMode or requestScreenshotEnd. Beginning lifts the
 * capture exclusion with WDA_NONE and sets the 14 ms timer. Ending asks for the exclusion again
 * where the build allows it, then clears the mode. Both keep appShell.excludedFromCapture matching
 * the affinity actually in force.
 */
#include "app/screenshot_win.h"

#include <windows.h>

#include <cinttypes>
#include <cstdio>

#include "app/app_shell.h"
#include "app/capture_exclusion.h"
#include "app/frame_timer.h"
#include "base/log.h"
#include "app/overlay_window_win.h"
#include "app/screenshot.h"
#include "gpu/compositor.h"

#ifndef WDA_EXCLUDEFROMCAPTURE
constexpr DWORD WDA_EXCLUDEFROMCAPTURE = 0x11;
#endif

namespace {
// The high bit of GetAsyncKeyState is set while the key is down at this moment.
bool keyDown(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }
}  // namespace

LRESULT CALLBACK keyboardHookProc(int code, WPARAM wParam, LPARAM lParam) {
  HWND overlay = static_cast<HWND>(appShell.overlayWindow);
  // Key-ups are ignored; WM_SYSKEYDOWN is included because keys pressed with Alt arrive that way.
  if (code == HC_ACTION && overlay && (wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN)) {
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    const bool win = keyDown(VK_LWIN) || keyDown(VK_RWIN);
    const bool shift = keyDown(VK_SHIFT);
    switch (classifyScreenshotKey(key->vkCode, win, shift, appShell.screenshotMode)) {
      case ScreenshotKey::TriggerShort:
        // Sent, not posted: the frame is frozen before the key goes on.
        SendMessageW(overlay, ScreenshotTriggerMessage, 0, 0);
        break;
      case ScreenshotKey::TriggerLong:
        SendMessageW(overlay, ScreenshotTriggerMessage, 1, 0);
        break;
      case ScreenshotKey::RequestEnd:
        // Posted, since an end request only moves the deadline and need not finish before the key
        // goes on.
        PostMessageW(overlay, ScreenshotEndMessage, 0, 0);
        break;
      case ScreenshotKey::None:
        break;
    }
  }
  // Never swallowed: the system's own screenshot tools must see every key.
  return CallNextHookEx(static_cast<HHOOK>(appShell.keyboardHook), code, wParam, lParam);
}

void beginScreenshotMode(bool longMode) {
  // Without a shown, rendered frame the trigger is only logged and the mode is not entered.
  if (!canFreezeFrame(appShell, gpuPipeline)) {
    writeLog("SCREENSHOT trigger observed; no active rendered effect to freeze");
    return;
  }
  const uint64_t now = GetTickCount64();
  // A mode already on keeps its affinity; only its deadline is renewed below.
  if (!appShell.screenshotMode) {
    if (!SetWindowDisplayAffinity(static_cast<HWND>(appShell.overlayWindow), WDA_NONE)) {
      char line[80] = {};
      std::snprintf(line, sizeof(line), "SCREENSHOT mode failed WDA_NONE err=%" PRIu32,
                    static_cast<uint32_t>(GetLastError()));
      writeLog(line);
      // On failure the mode stays off and excludedFromCapture keeps its earlier value.
      return;
    }
    appShell.excludedFromCapture = false;
    appShell.screenshotMode = true;
    writeLog("SCREENSHOT mode begin: frame frozen, overlay capturable");
  }
  renewScreenshotDeadline(appShell, longMode, now);
  // Each trigger sets the timer to 14 ms, the interval pacing chooses during the mode.
  setFrameTimer(ScreenshotTimerMs);
}

void endScreenshotMode() {
  if (!appShell.screenshotMode) return;
  // An old build is not asked, as at start-up: its "success" is a black overlay.
  const bool restored =
      mayAskCaptureExclusion(appShell.windowsBuild) &&
      SetWindowDisplayAffinity(static_cast<HWND>(appShell.overlayWindow), WDA_EXCLUDEFROMCAPTURE) != FALSE;
  // When restoring fails, excludedFromCapture stays false, matching the window's actual affinity.
  clearScreenshotMode(appShell, gpuPipeline, restored);
  writeLog(restored ? "SCREENSHOT mode end: capture exclusion restored"
                    : "SCREENSHOT mode end: failed to restore exclusion");
}
