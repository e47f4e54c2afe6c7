// The low-level mouse hook: hands each event to the click memory and passes
// it on unchanged.
#include "app/mouse_hook_win.h"

#include "app/app_shell.h"
#include "app/mouse_hook.h"

LRESULT CALLBACK mouseHookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && lParam != 0) {
    const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
    const auto message = static_cast<uint32_t>(wParam);
    DoubleClickRules rules;
    // Only a released left button is timed for double-clicks, so the system's double-click time
    // and rectangle are read just then. Every other event carries the default rules.
    if (message == WM_LBUTTONUP) {
      rules.timeMs = GetDoubleClickTime();
      rules.cx = GetSystemMetrics(SM_CXDOUBLECLK);
      rules.cy = GetSystemMetrics(SM_CYDOUBLECLK);
    }
    const MouseHookOutcome outcome =
        handleMouseEvent(message, IntPoint{static_cast<int32_t>(event->pt.x), static_cast<int32_t>(event->pt.y)}, rules);
    if (outcome.postScreenshotEnd) {
      PostMessageW(static_cast<HWND>(appShell.overlayWindow), ScreenshotEndMessage, 0, 0);
    }
  }
  // Every event, whatever its code, is passed on unchanged to the next hook.
  return CallNextHookEx(static_cast<HHOOK>(appShell.mouseHook), code, wParam, lParam);
}
