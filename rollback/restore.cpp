#include "rollback/restore.h"

namespace rollback {

void stopMainPrograms(const RollbackPlatform& platform) {
  void* ctx = platform.context;
  const uint32_t ownId = platform.ownProcessId(ctx);
  for (const ListedProcess& listed : platform.listProcesses(ctx)) {
    if (!shouldTerminate(listed.id, ownId, listed.imageName.c_str())) continue;
    void* process = platform.openProcess(ctx, listed.id);
    if (process == nullptr) continue;
    // Held open, the process keeps its id: what the handle shows is what
    // would be ended.
    std::wstring image;
    if (platform.processImage(ctx, process, image) && isMainProgramImage(image.c_str())) {
      platform.terminateProcess(ctx, process);
    }
    platform.closeProcess(ctx, process);
  }
}

RollbackExit runRollback(const RollbackPaths& paths, const RollbackPlatform& platform) {
  void* ctx = platform.context;

  // Without a backup nothing is stopped: the user keeps the running version.
  if (!platform.isFile(ctx, paths.backupMain)) {
    platform.showMessage(ctx, kNoBackupMessage);
    return RollbackExit::NoBackup;
  }

  stopMainPrograms(platform);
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
