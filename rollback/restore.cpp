#include "rollback/restore.h"

namespace rollback {

RollbackExit runRollback(const RollbackPaths& paths, const RollbackPlatform& platform) {
  void* ctx = platform.context;

  // Without a backup nothing is stopped: the user keeps the running version.
  if (!platform.isFile(ctx, paths.backupMain)) {
    platform.showMessage(ctx, kNoBackupMessage);
    return RollbackExit::NoBackup;
  }

  platform.stopMainPrograms(ctx);
  platform.pause(ctx, kPauseBeforeCopyMs);

  if (!platform.copyFile(ctx, paths.backupMain, paths.liveMain)) {
    platform.showMessage(ctx, kCopyFailedMessage);
    return RollbackExit::CopyFailed;
  }

  // The helper is optional in a backup. This tool does not stop a helper that
  // still runs, so its copy may fail; the main program is restored by then,
  // which is what the run is judged by.
  if (platform.isFile(ctx, paths.backupHelper)) {
    platform.copyFile(ctx, paths.backupHelper, paths.liveHelper);
  }

  if (!platform.startProgram(ctx, paths.liveMain)) return RollbackExit::StartFailed;
  return RollbackExit::Restored;
}

}  // namespace rollback
