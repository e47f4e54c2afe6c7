#include <windows.h>
#include <shellapi.h>

#include <cwchar>

#include "app/app_shell.h"
#include "app/commands.h"
#include "app/lid_switch.h"
#include "base/log.h"
#include "app/overlay_window_win.h"
#include "base/settings.h"
#include "base/settings_win.h"
#include "app/tray.h"
#include "app/tray_menu.h"
#include "effects/effect_state.h"
#include "effects/focus.h"
#include "settings_ui/atmosphere_window_win.h"
#include "settings_ui/effect_window_win.h"

// The record is kept in AppShell as plain storage so that platform-free code
// can include the shell record; its size must match the platform's structure.
static_assert(sizeof(NOTIFYICONDATAW) == 976, "NOTIFYICONDATAW must be the 976-byte x64 structure");
static_assert(sizeof(TrayIconStorage) == sizeof(NOTIFYICONDATAW), "tray icon storage size");
static_assert(alignof(NOTIFYICONDATAW) <= alignof(TrayIconStorage), "tray icon storage alignment");

namespace {

NOTIFYICONDATAW& trayRecord() { return *reinterpret_cast<NOTIFYICONDATAW*>(appShell.trayIcon.bytes); }

// The lid state as the last notification reported it.
LidSwitchState lidSwitch;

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

void updateError(const wchar_t* text) {
  MessageBoxW(static_cast<HWND>(appShell.overlayWindow), text, UpdateBoxCaption, MB_OK | MB_ICONERROR);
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

bool handleCommand(uint32_t id) {
  const TrayCommand command = trayCommandFor(id);
  switch (command.action) {
    case TrayAction::None:
      return false;
    case TrayAction::ToggleFocus:
      toggleFocus();
      break;
    case TrayAction::LidTest:
      startLidEffect();
      break;
    case TrayAction::Exit:
      DestroyWindow(static_cast<HWND>(appShell.overlayWindow));
      break;
    case TrayAction::Update:
      launchUpdate();
      break;
    case TrayAction::ResidualPreset:
      setResidualPreset(command.value);
      break;
    case TrayAction::EffectSettings:
      openEffectSettingsWindow(loadAppIcon());
      break;
    case TrayAction::AtmosphereSettings:
      openAtmosphereSettingsWindow(loadAppIcon());
      break;
    case TrayAction::AtmospherePreset:
      setAtmospherePreset(static_cast<int32_t>(command.value));
      break;
  }
  return true;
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

void handlePowerBroadcast(uintptr_t wParam, intptr_t lParam) {
  switch (readLidNotification(lidSwitch, wParam, reinterpret_cast<const void*>(lParam))) {
    case LidReport::Ignored:
      break;
    case LidReport::Closed:
      writeLog("LID state closed");
      break;
    case LidReport::Open:
      writeLog("LID state open");
      break;
    case LidReport::OpenedNow:
      writeLog("LID state open");
      startLidEffect();
      break;
  }
}

bool isPackagedApp() {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (!kernel) return false;
  using PackageNameFn = LONG(WINAPI*)(UINT32*, PWSTR);
  auto fn = reinterpret_cast<PackageNameFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetCurrentPackageFullName")));
  if (!fn) return false;
  UINT32 length = 0;
  const LONG r = fn(&length, nullptr);
  return packagedFromResult(static_cast<uint32_t>(r), length);
}

void launchUpdate() {
  HWND owner = static_cast<HWND>(appShell.overlayWindow);
  if (isPackagedApp()) {
    writeLog("UPDATE packaged app -> Microsoft Store");
    const auto r = reinterpret_cast<INT_PTR>(ShellExecuteW(owner, L"open", StoreUpdatesLink, nullptr, nullptr, SW_SHOWNORMAL));
    if (r <= 32) updateError(UpdateStoreFailedText);
    return;
  }
  writeLog("UPDATE unpackaged app -> signed updater");
  wchar_t module[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
  if (!modulePathUsable(length, MAX_PATH)) {
    updateError(UpdateModulePathFailedText);
    return;
  }
  const std::wstring path = updaterPathBeside(std::wstring(module, length));
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    updateError(UpdaterMissingText);
    return;
  }
  const auto r = reinterpret_cast<INT_PTR>(ShellExecuteW(owner, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (r <= 32) updateError(UpdaterStartFailedText);
}
