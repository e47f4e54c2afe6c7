#include "app/tray_win.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>

#include "app/app_shell.h"
#include "app/commands.h"
#include "app/commands_win.h"
#include "app/overlay_window_win.h"
#include "app/tray_menu.h"
#include "base/settings.h"
#include "effects/effect_state.h"

// The record is kept in AppShell as plain storage so that platform-free code
// can include the shell record; its size must match the platform's structure.
static_assert(sizeof(NOTIFYICONDATAW) == 976, "NOTIFYICONDATAW must be the 976-byte x64 structure");
static_assert(sizeof(TrayIconStorage) == sizeof(NOTIFYICONDATAW), "tray icon storage size");
static_assert(alignof(NOTIFYICONDATAW) <= alignof(TrayIconStorage), "tray icon storage alignment");

namespace {

NOTIFYICONDATAW& trayRecord() { return *reinterpret_cast<NOTIFYICONDATAW*>(appShell.trayIcon.bytes); }

HMENU buildPopup(const std::vector<TrayMenuEntry>& entries) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  for (const TrayMenuEntry& e : entries) {
    switch (e.kind) {
      case TrayMenuEntry::Item:
        AppendMenuW(menu, MF_STRING | (e.checked ? MF_CHECKED : 0), e.id, e.text.c_str());
        break;
      case TrayMenuEntry::SubMenu:
        if (HMENU sub = buildPopup(e.items)) {
          // Owned by the main menu from here on: DestroyMenu takes it along.
          if (!AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), e.text.c_str())) DestroyMenu(sub);
        }
        break;
      case TrayMenuEntry::Separator:
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        break;
    }
  }
  return menu;
}


}  // namespace

void addTrayIcon() {
  NOTIFYICONDATAW& nid = trayRecord();
  ZeroMemory(&nid, sizeof(nid));
  nid.cbSize = sizeof(NOTIFYICONDATAW);
  nid.hWnd = static_cast<HWND>(appShell.overlayWindow);
  nid.uID = TrayIconId;
  nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  nid.uCallbackMessage = TrayCallbackMessage;
  nid.hIcon = static_cast<HICON>(loadAppIcon());
  // The tip names Alt+Space even when the hotkey fell back to Ctrl+Alt+F.
  wcsncpy(nid.szTip, L"Halcyra 1.0 \u00B7 Alt+Space", 127);
  nid.szTip[127] = L'\0';
  Shell_NotifyIconW(NIM_ADD, &nid);
}

void removeTrayIcon() { Shell_NotifyIconW(NIM_DELETE, &trayRecord()); }

void showTrayMenu(void* window) {
  HWND owner = static_cast<HWND>(window);
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  HMENU menu = buildPopup(buildTrayMenu(settings, effectState.focusOn, isPackagedApp()));
  if (!menu) return;
  // Without the foreground the menu would not close when the user clicks
  // elsewhere.
  SetForegroundWindow(owner);
  TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, cursor.x, cursor.y, 0, owner, nullptr);
  DestroyMenu(menu);
}


bool handleTrayNotification(uint32_t mouseMessage) {
  switch (classifyTrayNotification(mouseMessage)) {
    case TrayNotification::ShowMenu:
      showTrayMenu(appShell.overlayWindow);
      return true;
    case TrayNotification::ToggleFocus:
      toggleFocus();
      return true;
    case TrayNotification::PassOn:
      break;
  }
  return false;
}



