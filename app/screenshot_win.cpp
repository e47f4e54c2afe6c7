#include <windows.h>

#include "app/screenshot.h"

// Screenshot mode is not built yet: the hook passes every key on and the
// mode never starts, so there is nothing to end.
void beginScreenshotMode(bool) {}
void endScreenshotMode() {}

LRESULT CALLBACK keyboardHookProc(int code, WPARAM wParam, LPARAM lParam) {
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
