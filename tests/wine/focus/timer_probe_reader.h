// The test's side of the timer probe: loads the hook into the UI thread of a
// window and reads the ticks it records.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "harness.h"
#include "timer_probe.h"

class TimerProbe {
 public:
  TimerProbe() = default;
  TimerProbe(const TimerProbe&) = delete;
  TimerProbe& operator=(const TimerProbe&) = delete;
  ~TimerProbe() {
    if (hook_) UnhookWindowsHookEx(hook_);
    if (module_) FreeLibrary(module_);
    if (block_) UnmapViewOfFile(block_);
    if (mapping_) CloseHandle(mapping_);
  }

  // Starts recording the frame timer of the thread that owns window.
  bool attach(HWND window) {
    mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(TimerProbeBlock),
                                  kTimerProbeMapping);
    if (!mapping_) return false;
    block_ = static_cast<TimerProbeBlock*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, sizeof(TimerProbeBlock)));
    if (!block_) return false;
    ZeroMemory(block_, sizeof(TimerProbeBlock));
    module_ = LoadLibraryW((harness::testsDir() + L"\\timer_probe.dll").c_str());
    if (!module_) return false;
    auto proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(module_, "timerProbeHook")));
    if (!proc) return false;
    hook_ = SetWindowsHookExW(WH_GETMESSAGE, proc, module_, GetWindowThreadProcessId(window, nullptr));
    return hook_ != nullptr;
  }

  LONG count() const { return block_ ? block_->count : 0; }

  // The gaps between the ticks numbered first to last (last not included).
  std::vector<uint64_t> gaps(LONG first, LONG last) const {
    std::vector<uint64_t> out;
    for (LONG i = first + 1; i < last; ++i) {
      out.push_back(block_->ticks[static_cast<uint32_t>(i) % kTimerProbeSlots] -
                    block_->ticks[static_cast<uint32_t>(i - 1) % kTimerProbeSlots]);
    }
    return out;
  }

  // The shortest gap between ticks recorded since tick number first.
  uint64_t shortestGapSince(LONG first) const {
    const auto g = gaps(first, count());
    return g.empty() ? UINT64_MAX : *std::min_element(g.begin(), g.end());
  }

  // The median interval of the ticks recorded during the next ms.
  uint64_t medianIntervalOver(DWORD ms) const {
    const LONG first = count();
    Sleep(ms);
    auto g = gaps(first, count());
    if (g.empty()) return 0;
    std::sort(g.begin(), g.end());
    return g[g.size() / 2];
  }

 private:
  HANDLE mapping_ = nullptr;
  TimerProbeBlock* block_ = nullptr;
  HMODULE module_ = nullptr;
  HHOOK hook_ = nullptr;
};
