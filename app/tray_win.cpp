#include <windows.h>
#include <shellapi.h>

#include <cwchar>

#include "app/app_shell.h"
#include "app/overlay_window.h"
#include "app/tray.h"
#include "settings_ui/settings_windows.h"

// The record is kept in AppShell as plain storage so that platform-free code
// can include the shell record; its size must match the platform's structure.
static_assert(sizeof(NOTIFYICONDATAW) == 976, "NOTIFYICONDATAW must be the 976-byte x64 structure");
static_assert(sizeof(TrayIconStorage) == sizeof(NOTIFYICONDATAW), "tray icon storage size");
static_assert(alignof(NOTIFYICONDATAW) <= alignof(TrayIconStorage), "tray icon storage alignment");

namespace {
NOTIFYICONDATAW& trayRecord() { return *reinterpret_cast<NOTIFYICONDATAW*>(appShell.trayIcon.bytes); }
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

// The menu, its other commands and the lid switch come with the tray menu;
// until then only the two settings commands are answered, and every other
// command and notification is passed on untouched.
bool handleCommand(uint32_t id) {
  switch (id) {
    case 2201:
      openEffectSettingsWindow();
      return true;
    case 2202:
      openAtmosphereSettingsWindow();
      return true;
    default:
      return false;
  }
}
bool handleTrayNotification(uint32_t) { return false; }
void handlePowerBroadcast(uintptr_t, intptr_t) {}
void emergencyHideOverlay() {}
