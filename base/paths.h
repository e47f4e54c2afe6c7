// The data folder and the two files in it.
#pragma once

#include <cstdint>
#include <string>

struct AppPaths {
  std::wstring iniPath;  // settings.ini; empty when LOCALAPPDATA gives no usable folder
  std::wstring logPath;  // Halcyra.log; empty likewise, and then nothing is logged
};

extern AppPaths appPaths;

// The length GetEnvironmentVariableW reported for LOCALAPPDATA (into a
// 4096-character buffer) is usable when it is 1 to 4095.
bool isUsableLocalAppDataLength(uint32_t reportedLength);
// The data folder for a LOCALAPPDATA value: value + "\Halcyra".
std::wstring dataFolderFor(const std::wstring& localAppData);
// Fills both paths for a data folder.
void setPathsForDataFolder(AppPaths& paths, const std::wstring& dataFolder);
// A log larger than 2 MiB is moved aside at start; one of exactly 2 MiB stays.
bool logNeedsRotation(uint64_t sizeBytes);
constexpr uint64_t LogRotationBytes = 0x200000;
