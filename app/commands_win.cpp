/*
 * Turns menu commands, hotkeys and lid power notifications into the program's commands, and runs
 * the update command. handleCommand maps a menu id through trayCommandFor and dispatches on the
 * resulting action. handlePowerBroadcast keeps the last reported lid state in lidSwitch, so only a
 * change from closed to open starts the lid effect. launchUpdate asks isPackagedApp on each call.
 * It then either opens the Store's updates link or checks for and starts the updater beside the
 * module, and reports each failure in a message box owned by the overlay window.
 */
#include "app/commands_win.h"

#include <windows.h>
#include <shellapi.h>

#include "app/app_shell.h"
#include "app/commands.h"
#include "app/lid_switch.h"
#include "app/overlay_window_win.h"
#include "app/tray_menu.h"
#include "base/log.h"
#include "base/settings_win.h"
#include "settings_ui/atmosphere_window_win.h"
#include "settings_ui/effect_window_win.h"

namespace {

// The lid state as the last notification reported it.
LidSwitchState lidSwitch;

// MessageBoxW is modal, so the command that failed waits here until the user closes the box.
void updateError(const wchar_t* text) {
  MessageBoxW(static_cast<HWND>(appShell.overlayWindow), text, UpdateBoxCaption, MB_OK | MB_ICONERROR);
}

}  // namespace

bool handleCommand(uint32_t id) {
  const TrayCommand command = trayCommandFor(id);
  switch (command.action) {
    case TrayAction::None:
      // An id that trayCommandFor does not know returns false, so the message goes on to default
      // handling; every known action returns true.
      return false;
    case TrayAction::ToggleFocus:
      toggleFocus();
      break;
    case TrayAction::LidTest:
      startLidEffect();
      break;
    case TrayAction::Exit:
      // Exit only destroys the overlay window here.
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

bool handleHotkey(uintptr_t id) {
  if (id == HotkeyToggleFocus) {
    toggleFocus();
    return true;
  }
  if (id == HotkeyEmergencyHide) {
    emergencyHideOverlay();
    return true;
  }
  return false;
}

void handlePowerBroadcast(uintptr_t wParam, intptr_t lParam) {
  // lParam carries the power-setting record; readLidNotification checks its setting and data
  // length before reading the value.
  switch (readLidNotification(lidSwitch, wParam, reinterpret_cast<const void*>(lParam))) {
    case LidReport::Ignored:
      break;
    case LidReport::Closed:
      writeLog("LID state closed");
      break;
    case LidReport::Open:
      writeLog("LID state open");
      break;
    // OpenedNow comes only after a known closed state, so the first notification after start never
    // starts the effect.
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
  // Looked up at run time, so a kernel32 without GetCurrentPackageFullName means unpackaged rather
  // than a failure to load.
  auto fn = reinterpret_cast<PackageNameFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetCurrentPackageFullName")));
  if (!fn) return false;
  UINT32 length = 0;
  // With a null buffer and a length of 0 the call only reports the size it needs;
  // packagedFromResult reads that answer.
  const LONG r = fn(&length, nullptr);
  return packagedFromResult(static_cast<uint32_t>(r), length);
}

void launchUpdate() {
  HWND owner = static_cast<HWND>(appShell.overlayWindow);
  if (isPackagedApp()) {
    writeLog("UPDATE packaged app -> Microsoft Store");
    const auto r = reinterpret_cast<INT_PTR>(ShellExecuteW(owner, L"open", StoreUpdatesLink, nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW returns a value above 32 on success; 32 or less is an error code.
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
  // length is the character count without the terminator, so the string holds exactly the path.
  const std::wstring path = updaterPathBeside(std::wstring(module, length));
  // Checked before starting, so a missing updater gets its own message rather than the general
  // start failure.
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    updateError(UpdaterMissingText);
    return;
  }
  const auto r = reinterpret_cast<INT_PTR>(ShellExecuteW(owner, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (r <= 32) updateError(UpdaterStartFailedText);
}
