/*
 * Records frame-timer ticks inside the hooked thread: the WH_GETMESSAGE hook stamps each WM_TIMER
 * with id 1 that is being removed, not just peeked, with GetTickCount64 into the mapped ring the
 * test created.
 */
#include <windows.h>

#include "timer_probe.h"

namespace {

TimerProbeBlock* block = nullptr;

TimerProbeBlock* probeBlock() {
  if (block) return block;
  HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, kTimerProbeMapping);
  if (!mapping) return nullptr;
  block = static_cast<TimerProbeBlock*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(TimerProbeBlock)));
  // The view keeps the mapping alive.
  CloseHandle(mapping);
  return block;
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK timerProbeHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && wParam == PM_REMOVE) {
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (msg->message == WM_TIMER && msg->wParam == 1) {
      if (TimerProbeBlock* b = probeBlock()) {
        // The slot is written before the count is published, so a reader that sees count n + 1
        // finds tick n already stored.
        const LONG n = b->count;
        b->ticks[static_cast<uint32_t>(n) % kTimerProbeSlots] = GetTickCount64();
        InterlockedExchange(&b->count, n + 1);
      }
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
