/*
 * Pure path rules for the data folder: which LOCALAPPDATA length is usable, the folder and file
 * paths under it, and the log-rotation threshold.
 */
#include "base/paths.h"

AppPaths appPaths;

// 0 means the variable is absent; 4096 or more means it did not fit the buffer.
bool isUsableLocalAppDataLength(uint32_t reportedLength) { return reportedLength >= 1 && reportedLength <= 4095; }

std::wstring dataFolderFor(const std::wstring& localAppData) { return localAppData + L"\\Halcyra"; }

void setPathsForDataFolder(AppPaths& paths, const std::wstring& dataFolder) {
  paths.logPath = dataFolder + L"\\Halcyra.log";
  paths.iniPath = dataFolder + L"\\settings.ini";
}

bool logNeedsRotation(uint64_t sizeBytes) { return sizeBytes > LogRotationBytes; }
