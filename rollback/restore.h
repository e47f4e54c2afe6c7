// The rollback tool's run from start to exit code: check the backup, stop the
// running main programs, wait, copy, restart. The platform calls come in
// through one seam, so the order and every outcome are tested natively.
#pragma once

#include <cstdint>
#include <string>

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

struct RollbackPlatform {
  void* context = nullptr;
  // True only for an existing file (a folder of that name is no backup).
  bool (*isFile)(void* context, const std::wstring& path) = nullptr;
  // Ends every running main program but the tool itself.
  void (*stopMainPrograms)(void* context) = nullptr;
  void (*pause)(void* context, uint32_t ms) = nullptr;
  // Copies over an existing target.
  bool (*copyFile)(void* context, const std::wstring& from, const std::wstring& to) = nullptr;
  bool (*startProgram)(void* context, const std::wstring& path) = nullptr;
  // Blocks until the user closes the box.
  void (*showMessage)(void* context, const RollbackMessage& message) = nullptr;
};

RollbackExit runRollback(const RollbackPaths& paths, const RollbackPlatform& platform);

}  // namespace rollback
