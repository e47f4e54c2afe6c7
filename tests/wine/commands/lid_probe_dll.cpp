/*
 * Exports the probe hook that lid_probe.h describes: on each kLidProbeMessage removed from the
 * hooked thread's queue, it sends the target window a lid power-setting record built from the
 * message's value and record kind.
 */
#include <windows.h>

#include <cstring>

#include "lid_probe.h"

namespace {

// {BA3E0F4D-B817-4094-A2D1-D56379E6A0F3}
const GUID LidGuid = {0xBA3E0F4D, 0xB817, 0x4094, {0xA2, 0xD1, 0xD5, 0x63, 0x79, 0xE6, 0xA0, 0xF3}};

void sendLidRecord(HWND window, DWORD value, LPARAM kind) {
  struct {
    GUID setting;
    DWORD dataLength;
    DWORD data;
  } record = {LidGuid, sizeof(DWORD), value};
  // Each malformed kind changes one field of the good record: the GUID, the length (2 bytes,
  // shorter than the DWORD), or the event.
  if (kind == kLidRecordOtherGuid) record.setting.Data1 ^= 1;
  if (kind == kLidRecordShortData) record.dataLength = 2;
  const WPARAM event = kind == kLidRecordOtherEvent ? PBT_APMRESUMEAUTOMATIC : PBT_POWERSETTINGCHANGE;
  // SendMessageW waits for the window to handle the message, so the record on the stack stays
  // valid while it is read.
  SendMessageW(window, WM_POWERBROADCAST, event, reinterpret_cast<LPARAM>(&record));
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK lidProbeHook(int code, WPARAM wParam, LPARAM lParam) {
  // Acts only on PM_REMOVE, so a message that is peeked but not removed does not send a second
  // record.
  if (code == HC_ACTION && wParam == PM_REMOVE) {
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (msg->message == kLidProbeMessage) sendLidRecord(msg->hwnd, static_cast<DWORD>(msg->wParam), msg->lParam);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
