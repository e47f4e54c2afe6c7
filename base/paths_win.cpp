/*
 * Sets up the data folder at start. The file sink is installed first, but lines are dropped until
 * the log path is set, so the banner at the end is the first line written to the file.
 */
#include "base/paths_win.h"

#include <windows.h>

#include <string>

#include "base/log.h"
#include "base/log_win.h"
#include "base/paths.h"

void initPaths() {
  setLogSink(appendLogLineToFile);
  wchar_t value[4096] = {};
  DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", value, 4096);
  if (!isUsableLocalAppDataLength(length)) return;

  std::wstring folder = dataFolderFor(std::wstring(value, length));
  // A failure here, e.g. because the folder already exists, is ignored; the paths are set either
  // way.
  CreateDirectoryW(folder.c_str(), nullptr);
  setPathsForDataFolder(appPaths, folder);

  WIN32_FILE_ATTRIBUTE_DATA info = {};
  if (GetFileAttributesExW(appPaths.logPath.c_str(), GetFileExInfoStandard, &info)) {
    // The two 32-bit halves form the full size, so a log beyond 4 GiB is measured correctly.
    uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (logNeedsRotation(size)) {
      // The old ".1" file is deleted before the move, so only one previous log is ever kept.
      std::wstring previous = appPaths.logPath + L".1";
      DeleteFileW(previous.c_str());
      MoveFileExW(appPaths.logPath.c_str(), previous.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
  }
  writeLog("=== Halcyra 1.0 start ===");
}
