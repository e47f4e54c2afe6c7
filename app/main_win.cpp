#include <windows.h>

#include "app/app_shell.h"
#include "app/frame_tick_win.h"
#include "base/log.h"
#include "app/overlay_window_win.h"
#include "base/paths.h"
#include "base/paths_win.h"
#include "base/settings.h"
#include "base/settings_win.h"
#include "app/startup.h"
#include "effects/semantic_link.h"
#include "effects/semantic_link_win.h"
#include "settings_ui/dialog_keys_win.h"

namespace {

void setDpiAwareness() {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32) return;
  using SetContextFn = BOOL(WINAPI*)(HANDLE);
  auto fn = reinterpret_cast<SetContextFn>(
      reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
  if (fn) fn(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4)));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  installWindowsTickPlatform();
  initPaths();
  loadSettings();

  appShell.safeMode = detectSafeMode(commandLine, (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0);
  if (appShell.safeMode) writeLog("SAFE MODE active: overlay/capture disabled; tray/settings only");

  HANDLE mutex = CreateMutexW(nullptr, TRUE, InstanceMutexName);
  if (!mutex) return ExitNormal;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return ExitNormal;
  }

  setDpiAwareness();

  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = overlayWindowProc;
  wc.hInstance = instance;
  wc.hIcon = static_cast<HICON>(loadAppIcon());
  wc.hIconSm = static_cast<HICON>(loadAppIcon());
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = OverlayWindowClass;
  if (!RegisterClassExW(&wc)) {
    writeLog("RegisterClassEx failed");
    CloseHandle(mutex);
    return ExitRegisterClassFailed;
  }

  HWND window = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST,
                                OverlayWindowClass, L"Halcyra GPU", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                                instance, nullptr);
  if (!window) {
    writeLog("CreateWindowEx failed");
    CloseHandle(mutex);
    return ExitCreateWindowFailed;
  }

  SetLayeredWindowAttributes(window, 0, 255, LWA_ALPHA);
  appShell.overlayWindow = window;
  writeLog("INPUT pass-through: WS_EX_LAYERED + WS_EX_TRANSPARENT");
  // Hidden until the compositor's first successful present.
  ShowWindow(window, SW_HIDE);

  if (GetPrivateProfileIntW(L"General", L"FirstRunNotice", 0, appPaths.iniPath.c_str()) == 0) {
    // The box's own message loop already serves the window's timer, tray,
    // hotkeys and hooks.
    MessageBoxW(window, FirstRunNoticeText, FirstRunNoticeCaption, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
    // Exit from the tray while the notice was open has already destroyed the
    // window, written the stop banner and closed the helper link: nothing of
    // the start-up may follow, and the unanswered notice shows again next time.
    if (!IsWindow(window)) {
      CloseHandle(mutex);
      return ExitNormal;
    }
    WritePrivateProfileStringW(L"General", L"FirstRunNotice", L"1", appPaths.iniPath.c_str());
    writeLog("FIRST RUN privacy notice acknowledged");
  }

  if (!appShell.safeMode) {
    // The helper is started even when the block could not be made.
    createSemanticSharedBlock();
    launchSemanticHelper();
  }

  MSG msg = {};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // The settings windows take Tab, Enter and Esc as dialogs do.
    if (routeSettingsDialogMessage(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }

  // Closed without being released: the process ends right after.
  CloseHandle(mutex);
  return static_cast<int>(msg.wParam);
}
