// The helper link's platform side: the named mapping, the helper's process
// and their release at exit.
#include "effects/semantic_link_win.h"

#include <windows.h>

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "base/log.h"
#include "effects/effect_state.h"
#include "effects/semantic_link.h"

void createSemanticSharedBlock() {
  SemanticLink& link = semanticLink;
  if (link.block) return;
  // A mapping left by an earlier run's helper is opened and initialised like
  // a new one.
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, SemanticBlockSize,
                                      SemanticBlockName);
  if (!mapping) {
    writeLog("SMART shared map create failed");
    return;
  }
  link.mapping = mapping;
  void* view = MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, SemanticBlockSize);
  if (!view) {
    writeLog("SMART shared map view failed");
    CloseHandle(mapping);
    link.mapping = nullptr;
    return;
  }
  link.block = static_cast<SemanticSharedBlock*>(view);
  // Focus may have been switched on while the first-run notice was open; the
  // helper must see that, not the 0 of a fresh block.
  initialiseSemanticBlock(*link.block, effectState.focusOn);
  writeLog("SMART shared memory ready");
}

void launchSemanticHelper() {
  std::vector<wchar_t> own(1040, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size()));
  if (length == 0 || length >= own.size()) return;
  std::wstring folder;
  std::wstring helperPath;
  if (!semanticHelperPath(std::wstring(own.data(), length), folder, helperPath)) return;

  WIN32_FILE_ATTRIBUTE_DATA info = {};
  const bool found = GetFileAttributesExW(helperPath.c_str(), GetFileExInfoStandard, &info) != FALSE;
  const uint64_t size = static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  if (!semanticHelperUsable(found, (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, size)) {
    writeLog("SMART prebuilt helper missing; mouse fallback only");
    writeLog("SMART helper unavailable; mouse fallback only");
    return;
  }
  writeLog("SMART prebuilt helper ready");

  const std::wstring text = semanticHelperCommandLine(helperPath, GetCurrentProcessId());
  // CreateProcessW may write into the command line.
  std::vector<wchar_t> commandLine(text.begin(), text.end());
  commandLine.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(helperPath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      folder.c_str(), &startup, &process)) {
    char line[120] = {};
    std::snprintf(line, sizeof(line), "SMART helper launch failed err=%" PRIu32,
                  static_cast<uint32_t>(GetLastError()));
    writeLog(line);
    return;
  }
  CloseHandle(process.hThread);
  semanticLink.helperProcess = process.hProcess;
  writeLog("SMART UI Automation helper launched");
}

void closeSemanticLink() {
  SemanticLink& link = semanticLink;
  setSemanticActiveIn(link, false);
  if (link.helperProcess) {
    HANDLE helper = static_cast<HANDLE>(link.helperProcess);
    // The helper is given 700 ms to notice active = 0 and end by itself; one
    // that has already ended is never terminated.
    if (WaitForSingleObject(helper, 700) == WAIT_TIMEOUT) TerminateProcess(helper, 0);
    CloseHandle(helper);
    link.helperProcess = nullptr;
  }
  if (link.block) {
    UnmapViewOfFile(link.block);
    link.block = nullptr;
  }
  if (link.mapping) {
    CloseHandle(static_cast<HANDLE>(link.mapping));
    link.mapping = nullptr;
  }
}
