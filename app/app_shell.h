// AppShell: the overlay window and what is bound to it. Handles are kept as
// opaque pointers so that platform-free code can read the record; only the
// glue converts them back to their Windows types.
#pragma once

#include <cstdint>

// Storage for the tray icon's NOTIFYICONDATAW (976 bytes on x64, pinned by a
// compile-time check in the tray glue).
struct TrayIconStorage {
  alignas(8) unsigned char bytes[976];
};

struct AppShell {
  void* overlayWindow = nullptr;        // HWND
  bool safeMode = false;
  TrayIconStorage trayIcon = {};
  void* keyboardHook = nullptr;         // HHOOK
  void* mouseHook = nullptr;            // HHOOK
  void* lidNotification = nullptr;      // HPOWERNOTIFY
  uint32_t timerIntervalMs = 0;         // 0 = no timer
  int32_t pacingClass = -1;             // -1 = none yet
  bool highResTimerOn = false;
  void* winmmModule = nullptr;          // HMODULE
  void* timeBeginPeriodFn = nullptr;    // winmm timeBeginPeriod
  void* timeEndPeriodFn = nullptr;      // winmm timeEndPeriod
  bool overlayVisible = false;
  uint32_t windowsBuild = 0;            // read at WM_CREATE; 0 = unknown
  bool excludedFromCapture = false;
  bool screenshotMode = false;
  bool screenshotLong = false;
  uint64_t screenshotDeadline = 0;      // 0 = none
  void* appIcon = nullptr;              // HICON
};

extern AppShell appShell;

// Identifiers bound to the overlay window.
constexpr unsigned FrameTimerId = 1;
constexpr int HotkeyToggleFocus = 101;
constexpr int HotkeyEmergencyHide = 102;
constexpr unsigned TrayIconId = 1;
constexpr unsigned TrayCallbackMessage = 0x804D;
constexpr unsigned ScreenshotTriggerMessage = 0x804E;
constexpr unsigned ScreenshotEndMessage = 0x804F;
constexpr int AppIconResourceId = 101;
