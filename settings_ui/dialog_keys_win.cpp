#include "settings_ui/dialog_keys_win.h"

#include <initializer_list>

#include "settings_ui/forms.h"
#include "settings_ui/scroll_win.h"
#include "settings_ui/settings_window_win.h"

bool handleDialogFocus(HWND window, UINT message, WPARAM wParam, LPARAM, int saveId, LRESULT& result) {
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        // As in a dialog, the control that had the focus gets it back when
        // the window is activated again (after a warning box, for one).
        HWND focus = GetFocus();
        if (focus && IsChild(window, focus)) {
          SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(focus));
        }
        result = 0;
        return true;
      }
      [[fallthrough]];
    case WM_SETFOCUS: {
      HWND last = reinterpret_cast<HWND>(GetWindowLongPtrW(window, GWLP_USERDATA));
      if (!last || !IsChild(window, last)) last = GetNextDlgTabItem(window, nullptr, FALSE);
      if (last) SetFocus(last);
      result = 0;
      return true;
    }
    case DM_GETDEFID:
      result = MAKELRESULT(saveId, DC_HASDEFID);
      return true;
    default:
      return false;
  }
}

bool routeSettingsDialogMessage(MSG& msg) {
  for (void* handle : {settingsWindows.effectWindow, settingsWindows.atmosphereWindow}) {
    HWND window = static_cast<HWND>(handle);
    if (!window) continue;
    if (routeSettingsWheel(window, msg)) return true;
    HWND before = GetFocus();
    if (IsDialogMessageW(window, &msg)) {
      // Tab, Shift+Tab and the arrows move the focus inside IsDialogMessageW;
      // on a window that scrolls, the control they reach may lie out of view.
      // A click that focuses a control half in view must not move it from
      // under the mouse before the button comes up, so keys alone scroll.
      const bool key = msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST;
      HWND focus = GetFocus();
      if (key && focus != before && focus && IsChild(window, focus)) scrollControlIntoView(window, focus);
      return true;
    }
  }
  return false;
}
