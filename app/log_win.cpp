/*
 * Writes timestamped log lines to the file named by appPaths.logPath and sets up the program's
 * paths at start-up. initPaths installs appendLogLine as the log sink before anything else. It
 * then takes the data folder from LOCALAPPDATA, creates it, fills appPaths, moves an oversized log
 * aside and writes the start banner. If LOCALAPPDATA is unusable it returns early, logPath stays
 * empty and appendLogLine drops every line.
 */
#include <windows.h>

#include <cstring>
#include <string>

#include "app/log.h"
#include "app/paths.h"

namespace {

// The file is opened, appended and closed for every line, with read and write
// sharing, so other processes can read it and a second instance can append.
void appendLogLine(const char* text) {
  if (appPaths.logPath.empty()) return;
  HANDLE file = CreateFileW(appPaths.logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  // The prefix is built from local wall-clock time down to the millisecond, so lines from
  // different runs can be told apart.
  std::string prefix = logLinePrefix(now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  DWORD written = 0;
  WriteFile(file, prefix.data(), static_cast<DWORD>(prefix.size()), &written, nullptr);
  WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
  WriteFile(file, "\r\n", 2, &written, nullptr);
  CloseHandle(file);
}

}  // namespace

void initPaths() {
  setLogSink(appendLogLine);
  wchar_t value[4096] = {};
  // Returns 0 when the variable is missing, or the required size when it does not fit the
  // 4096-character buffer; isUsableLocalAppDataLength decides which lengths go on.
  DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", value, 4096);
  if (!isUsableLocalAppDataLength(length)) return;

  std::wstring folder = dataFolderFor(std::wstring(value, length));
  CreateDirectoryW(folder.c_str(), nullptr);
  setPathsForDataFolder(appPaths, folder);

  WIN32_FILE_ATTRIBUTE_DATA info = {};
  if (GetFileAttributesExW(appPaths.logPath.c_str(), GetFileExInfoStandard, &info)) {
    // The two 32-bit halves make one size; for example, high 1 and low 0 give 4294967296 bytes.
    uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (logNeedsRotation(size)) {
      std::wstring previous = appPaths.logPath + L".1";
      // The old ".1" file is removed first, so only one previous log is ever kept beside the
      // current one.
      DeleteFileW(previous.c_str());
      MoveFileExW(appPaths.logPath.c_str(), previous.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
  }
  writeLog("=== Halcyra 1.0 start ===");
}
