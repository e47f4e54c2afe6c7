#include "app/windows_build_win.h"

#include <windows.h>

#include "app/capture_exclusion.h"

uint32_t readWindowsBuild() {
  // Not GetVersionExW: a program without a manifest that names Windows 10 is
  // told 6.2 by it, whatever runs.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!ntdll) return UnknownWindowsBuild;
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  auto fn = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  if (!fn) return UnknownWindowsBuild;
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  // STATUS_SUCCESS is 0.
  if (fn(&info) != 0) return UnknownWindowsBuild;
  return static_cast<uint32_t>(info.dwBuildNumber);
}
