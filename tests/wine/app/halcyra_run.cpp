/*
 * Starts Halcyra.exe with LOCALAPPDATA pointed at a temporary folder that the run owns, so the
 * program's log and settings.ini land where the test can read them. startReady chains the launch,
 * the wait for the overlay window and a wait for one log line. closeAndWait ends a run through the
 * overlay's WM_CLOSE.
 */
#include "halcyra_run.h"

HalcyraRun::HalcyraRun() : root_(L"app") {}

void HalcyraRun::writeIni(const std::string& content) {
  // The folder may already exist; writeFile needs it there before the file is written.
  CreateDirectoryW(dataDir().c_str(), nullptr);
  harness::writeFile(iniPath(), content);
}

harness::Process HalcyraRun::start(const std::wstring& args, const harness::EnvOverrides& extraEnv) {
  harness::EnvOverrides env{{L"LOCALAPPDATA", root_.path()}};
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  return harness::launch(harness::programPath(L"Halcyra.exe"), args, env);
}

StartedRun HalcyraRun::startReady(const std::string& readyLine, const std::wstring& args, const std::wstring& exe) {
  StartedRun s;
  s.process = exe.empty() ? start(args) : harness::launch(exe, args, {{L"LOCALAPPDATA", root_.path()}});
  s.overlay = waitForOverlay(s.process);
  // The log wait runs only once the overlay exists, and gives up after 10 seconds.
  if (s.overlay && !harness::waitForLog(logPath(), readyLine, 10000)) s.overlay = nullptr;
  return s;
}

HWND HalcyraRun::waitForOverlay(const harness::Process& p, DWORD timeoutMs) {
  return harness::waitForWindow(kOverlayClass, p.pid(), timeoutMs);
}

long HalcyraRun::closeAndWait(harness::Process& p, DWORD timeoutMs) {
  HWND w = waitForOverlay(p, 5000);
  if (!w) return -1;
  PostMessageW(w, WM_CLOSE, 0, 0);
  auto code = p.waitExit(timeoutMs);
  return code ? static_cast<long>(*code) : -1;
}
