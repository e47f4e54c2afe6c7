#include <cstring>
#include <string>

#include "base/log_win.h"

#include <windows.h>

#include "base/log.h"
#include "base/paths.h"

// The file is opened, appended and closed for every line, with read and write
// sharing, so other processes can read it and a second instance can append.
void appendLogLineToFile(const char* text) {
  if (appPaths.logPath.empty()) return;
  HANDLE file = CreateFileW(appPaths.logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  std::string prefix = logLinePrefix(now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  DWORD written = 0;
  WriteFile(file, prefix.data(), static_cast<DWORD>(prefix.size()), &written, nullptr);
  WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
  WriteFile(file, "\r\n", 2, &written, nullptr);
  CloseHandle(file);
}
