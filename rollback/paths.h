// Where the rollback tool finds the live programs and their backup, and which
// running processes count as the main program. No Windows header here, so the
// rules build and are tested natively as well.
#pragma once

#include <cstdint>
#include <string>

namespace rollback {

inline constexpr const wchar_t* kMainProgramName = L"Halcyra.exe";
inline constexpr const wchar_t* kHelperProgramName = L"HalcyraSemanticHelperV4.exe";
inline constexpr const wchar_t* kBackupFolderName = L".rollback";

// The folder part of a module path: everything before its last "\" or "/".
// A path with neither (an empty one included) lies in the current folder, ".".
std::wstring directoryOfModulePath(const std::wstring& modulePath);

struct RollbackPaths {
  std::wstring backupFolder;
  std::wstring liveMain;
  std::wstring liveHelper;
  std::wstring backupMain;
  std::wstring backupHelper;
};

// The five paths, all built from the tool's own folder with "\" separators.
RollbackPaths rollbackPaths(const std::wstring& folder);

// True when an image name (a bare file name; a leading path is ignored) is the
// main program's, in any letter case.
bool isMainProgramImage(const wchar_t* imageName);

// A process is stopped when it runs the main program's image and is not the
// tool itself (which may well carry that name).
bool shouldTerminate(uint32_t processId, uint32_t ownProcessId, const wchar_t* imageName);

}  // namespace rollback
