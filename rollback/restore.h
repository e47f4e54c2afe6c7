// The rollback tool's run from start to exit code: check the backup, stop the
// running main programs, wait, copy, restart. The platform calls come in
// through one seam, so the order and every outcome are tested natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rollback/paths.h"

namespace rollback {

enum class RollbackExit : int {
  Restored = 0,     // copied and the main program started
  NoBackup = 2,     // nothing to restore
  CopyFailed = 3,   // the main program could not be overwritten
  StartFailed = 4,  // restored, but the restored program did not start
};

enum class BoxIcon { Information, Error };

struct RollbackMessage {
  const wchar_t* text;
  BoxIcon icon;
};

inline constexpr const wchar_t* kRollbackCaption = L"Halcyra 回滚";
inline constexpr RollbackMessage kNoBackupMessage{L"没有可用的上一版本备份。", BoxIcon::Information};
inline constexpr RollbackMessage kCopyFailedMessage{L"无法恢复上一版本主程序。", BoxIcon::Error};

// Terminated programs get this long to go away before their files are copied
// over, on top of the wait for each of them.
inline constexpr uint32_t kPauseBeforeCopyMs = 300;

// One process of a snapshot of the running processes.
struct ListedProcess {
  uint32_t id = 0;
  std::wstring imageName;  // as the snapshot gives it
};

struct RollbackPlatform {
  void* context = nullptr;
  // True only for an existing file (a folder of that name is no backup).
  bool (*isFile)(void* context, const std::wstring& path) = nullptr;
  uint32_t (*ownProcessId)(void* context) = nullptr;
  // The running processes; empty when no snapshot can be taken.
  std::vector<ListedProcess> (*listProcesses)(void* context) = nullptr;
  // Opens a process with the rights to query its image, end it and wait for
  // it; null when that is refused or the id is gone.
  void* (*openProcess)(void* context, uint32_t processId) = nullptr;
  // The image path of an open process; false when it cannot be read.
  bool (*processImage)(void* context, void* process, std::wstring& image) = nullptr;
  // Ends an open process and gives it a bounded wait to go.
  void (*terminateProcess)(void* context, void* process) = nullptr;
  void (*closeProcess)(void* context, void* process) = nullptr;
  void (*pause)(void* context, uint32_t ms) = nullptr;
  // Copies over an existing target.
  bool (*copyFile)(void* context, const std::wstring& from, const std::wstring& to) = nullptr;
  bool (*startProgram)(void* context, const std::wstring& path) = nullptr;
  // Blocks until the user closes the box.
  void (*showMessage)(void* context, const RollbackMessage& message) = nullptr;
};

// Ends every running main program but the tool itself. A listed id may have
// been given to another program since the snapshot: only a process whose
// image, read through the open handle, is still the main program's is ended.
// One that cannot be opened or checked is left alone; the copy over the live
// file then tells whether it still runs.
void stopMainPrograms(const RollbackPlatform& platform);

RollbackExit runRollback(const RollbackPaths& paths, const RollbackPlatform& platform);

}  // namespace rollback
