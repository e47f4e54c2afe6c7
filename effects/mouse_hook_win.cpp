#include <windows.h>

// Click memory is not built yet: the hook passes every event on.
LRESULT CALLBACK mouseHookProc(int code, WPARAM wParam, LPARAM lParam) {
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
