/*
 * Runs both settings windows through one path driven by a SettingsWindowKind, which supplies the
 * class, size, window procedure, control ids, form groups and callbacks. openSettingsWindow brings
 * an open window forward or registers the class and creates one fitted to the work area.
 * settingsWindowMessage, called from the kind's window procedure, passes each message to focus
 * handling, then scrolling, then its own cases. The handle in settingsWindows is stored after
 * creation and cleared on WM_DESTROY. Save checks a copy of the settings and writes it back only
 * when every group passes.
 */
#include "settings_ui/settings_window_win.h"

#include "base/log.h"
#include "base/settings.h"
#include "base/settings_win.h"
#include "effects/effect_state.h"
#include "settings_ui/forms.h"
#include "settings_ui/rows_win.h"
#include "settings_ui/dialog_keys_win.h"
#include "settings_ui/scroll_win.h"

namespace {

void save(const SettingsWindowKind& kind, HWND window) {
  // A copy, so a failed check leaves the live settings untouched even though readForm may already
  // have filled some fields.
  Settings form = settings;
  const FormCheck check = readForm(kind.formGroups(), editFieldSource(window), form);
  if (!check.ok()) {
    // Nothing is assigned; the texts stay as typed for the user to correct.
    MessageBoxW(window, check.message, L"Halcyra", MB_OK | MB_ICONWARNING);
    return;
  }
  // Choices are read into the copy only after every group has passed.
  kind.readChoices(window, form);
  // Only here do the live settings and effect state change, before they are written out.
  kind.apply(form, settings, effectState);
  saveSettings();
  writeLog(kind.savedLine);
  // Closing comes last; its WM_DESTROY clears the stored handle.
  DestroyWindow(window);
}

}  // namespace

void openSettingsWindow(const SettingsWindowKind& kind, void* appIcon) {
  HWND existing = static_cast<HWND>(settingsWindows.*kind.handle);
  // IsWindow guards against a stored handle that no longer names a window.
  if (existing && IsWindow(existing)) {
    // SW_SHOWNORMAL also restores a minimised window.
    ShowWindow(existing, SW_SHOWNORMAL);
    SetForegroundWindow(existing);
    return;
  }

  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = kind.windowProc;
  wc.hInstance = instance;
  wc.hIcon = static_cast<HICON>(appIcon);
  wc.hIconSm = static_cast<HICON>(appIcon);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  wc.lpszClassName = kind.className;
  // Registration is tried on every open; a class left by an earlier window reports
  // ERROR_CLASS_ALREADY_EXISTS and is used as it is.
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    if (kind.registrationFailedLine) writeLog(kind.registrationFailedLine);
    return;
  }

  RECT work = {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const WindowOrigin origin =
      settingsWindowOrigin(work.left, work.top, work.right, work.bottom, kind.width, kind.height);
  // On a screen lower than the window, the window takes the work area's
  // height and scrolls, so that its last rows and Save can be reached.
  const int height = settingsWindowHeightAt(POINT{origin.x, origin.y}, kind.width, kind.height);
  // Only a window cut below its layout scrolls: a layout 905 high on a work area 768 high opens
  // 768 high with WS_VSCROLL.
  const DWORD style = WS_CAPTION | WS_SYSMENU | (height < kind.height ? WS_VSCROLL : 0);
  HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kind.className, kind.title, style, origin.x,
                                origin.y, kind.width, height, nullptr, nullptr, instance, nullptr);
  // Stored even when null, so a failed creation leaves no stale handle behind.
  settingsWindows.*kind.handle = window;
  if (!window) {
    if (kind.createFailedLine) writeLog(kind.createFailedLine);
    return;
  }
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  SetForegroundWindow(window);
}

LRESULT settingsWindowMessage(const SettingsWindowKind& kind, HWND window, UINT message, WPARAM wParam,
                              LPARAM lParam) {
  LRESULT result = 0;
  // Focus handling comes first, so a message it takes never reaches scrolling or the cases below.
  if (handleDialogFocus(window, message, wParam, lParam, kind.saveId, result)) return result;
  if (handleSettingsScroll(window, message, wParam, lParam, kind.height, result)) return result;
  switch (message) {
    case WM_CREATE:
      writeLog(kind.openedLine);
      kind.createControls(window);
      // The scroll bar is fitted after the controls exist.
      fitSettingsScroll(window, kind.height);
      return 0;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == kind.saveId) {
        save(kind, window);
        return 0;
      }
      if (id == kind.cancelId || id == IDCANCEL) {  // IDCANCEL: Esc
        DestroyWindow(window);
        return 0;
      }
      // Other commands fall through to DefWindowProcW.
      break;
    }
    case WM_CLOSE:
      // Closing takes the same path as Cancel, so WM_DESTROY clears the handle either way.
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      // With the handle cleared, the next open creates a fresh window.
      settingsWindows.*kind.handle = nullptr;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

