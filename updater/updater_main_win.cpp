// HalcyraUpdater: no window of its own; runs straight through and ends with
// an exit code.
#include <windows.h>

#include "updater/update_flow.h"
#include "updater/updater_config.h"
#include "updater/updater_platform_win.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
  const std::string args = updater::wideToUtf8(commandLine ? commandLine : L"");
  return updater::runUpdater(args, updater::updaterBuildConfig, updater::windowsPlatform());
}
