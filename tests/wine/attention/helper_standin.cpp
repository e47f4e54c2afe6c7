// A stand-in for the UI Automation helper, for the tests only. It reports
// what the main program gave it (command line, current folder, the block's
// header) and every change of the active word to the file named by
// HALCYRA_HELPER_REPORT, one line at a time.
//
// HALCYRA_HELPER_MODE:
//   linger         never ends by itself (the main program must terminate it)
//   exit-on-close  ends with code 7 once active has gone from 1 to 0
//   exit-early     ends with code 7 after 300 ms
// It never ends with code 0 by itself, so 0 means it was terminated.
#include <windows.h>

#include <cstdint>
#include <string>

namespace {

std::wstring env(const wchar_t* name) {
  wchar_t buf[1024] = {};
  const DWORD n = GetEnvironmentVariableW(name, buf, 1024);
  return n > 0 && n < 1024 ? std::wstring(buf, n) : std::wstring();
}

void report(const std::wstring& path, const std::wstring& line) {
  HANDLE f = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  const std::wstring text = line + L"\n";
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                        nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), bytes, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(f, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  CloseHandle(f);
}

}  // namespace

int main() {
  const std::wstring out = env(L"HALCYRA_HELPER_REPORT");
  const std::wstring mode = env(L"HALCYRA_HELPER_MODE");
  if (out.empty()) return 9;

  wchar_t cwd[1024] = {};
  GetCurrentDirectoryW(1024, cwd);
  report(out, L"pid=" + std::to_wstring(GetCurrentProcessId()));
  report(out, std::wstring(L"cmdline=") + GetCommandLineW());
  report(out, std::wstring(L"cwd=") + cwd);

  HANDLE mapping = OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, L"Local\\HalcyraSemantic_v4");
  volatile uint32_t* words = nullptr;
  if (mapping) words = static_cast<volatile uint32_t*>(MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 352));
  if (!words) {
    report(out, L"block=none");
  } else {
    wchar_t header[64] = {};
    wsprintfW(header, L"magic=0x%08X version=%u", words[0], words[1]);
    report(out, header);
  }
  report(out, L"ready");

  const ULONGLONG started = GetTickCount64();
  int last = -1;
  bool wasActive = false;
  for (;;) {
    if (words) {
      const int active = words[14] != 0 ? 1 : 0;  // the word at offset 56
      if (active != last) {
        report(out, L"active=" + std::to_wstring(active));
        last = active;
      }
      if (active) wasActive = true;
      if (mode == L"exit-on-close" && wasActive && !active) {
        report(out, L"exit");
        return 7;
      }
    }
    if (mode == L"exit-early" && GetTickCount64() - started >= 300) {
      report(out, L"exit");
      return 7;
    }
    Sleep(5);
  }
}
