// A message hook, loaded into Halcyra.exe's UI thread: on kLidProbeMessage
// posted to the overlay window it sends the window WM_POWERBROADCAST with a
// lid-switch record of its own, as the system would.
#pragma once

#include <windows.h>

constexpr UINT kLidProbeMessage = WM_APP + 300;

// lParam of kLidProbeMessage; wParam is the lid value.
enum LidProbeRecord : LPARAM {
  kLidRecordGood = 0,
  kLidRecordOtherGuid = 1,
  kLidRecordShortData = 2,
  kLidRecordOtherEvent = 3,  // the good record with another power event
};
