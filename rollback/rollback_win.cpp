// HalcyraRollback: puts the backed-up previous version of the main program
// back in place and starts it. The decisions live in restore.cpp and
// paths.cpp; this file only makes the system calls.
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rollback/paths.h"
#include "rollback/restore.h"

namespace {

using namespace rollback;

#if defined(_WIN64)
static_assert(sizeof(PROCESSENTRY32W) == 568, "x64 process entry");
static_assert(sizeof(SHELLEXECUTEINFOW) == 112, "x64 shell execute record");
#endif

std::wstring moduleDirectory() {
  // 32768 characters hold the longest path the system can report, so the
  // name is never cut short.
  std::vector<wchar_t> buffer(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  return directoryOfModulePath(std::wstring(buffer.data(), n));
}

bool isFile(void*, const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

uint32_t ownProcessId(void*) { return GetCurrentProcessId(); }

std::vector<ListedProcess> listProcesses(void*) {
  std::vector<ListedProcess> processes;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return processes;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    processes.push_back(ListedProcess{.id = entry.th32ProcessID, .imageName = entry.szExeFile});
  }
  CloseHandle(snapshot);
  return processes;
}

void* openProcess(void*, uint32_t processId) {
  // Not ours to end or to check: a later copy over it fails instead.
  return OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
}

bool processImage(void*, void* process, std::wstring& image) {
  // 32768 characters hold the longest path the system can report.
  std::vector<wchar_t> buffer(32768, L'\0');
  DWORD size = static_cast<DWORD>(buffer.size());
  if (!QueryFullProcessImageNameW(static_cast<HANDLE>(process), 0, buffer.data(), &size)) return false;
  image.assign(buffer.data(), size);
  return true;
}

void terminateProcess(void*, void* process) {
  TerminateProcess(static_cast<HANDLE>(process), 0);
  WaitForSingleObject(static_cast<HANDLE>(process), 3000);
}

void closeProcess(void*, void* process) { CloseHandle(static_cast<HANDLE>(process)); }

void pause(void*, uint32_t ms) { Sleep(ms); }

bool copyFile(void*, const std::wstring& from, const std::wstring& to) {
  return CopyFileW(from.c_str(), to.c_str(), FALSE) != FALSE;
}

bool startProgram(void*, const std::wstring& path) {
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  // The tool reports a failed start by its exit code alone; without NO_UI the
  // shell would put up an error box of its own and keep the tool waiting.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpFile = path.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return false;
  if (info.hProcess != nullptr) CloseHandle(info.hProcess);
  return true;
}

void showMessage(void*, const RollbackMessage& message) {
  const UINT icon = message.icon == BoxIcon::Error ? MB_ICONERROR : MB_ICONINFORMATION;
  MessageBoxW(nullptr, message.text, kRollbackCaption, MB_OK | icon);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const RollbackPlatform platform{
      .context = nullptr,
      .isFile = isFile,
      .ownProcessId = ownProcessId,
      .listProcesses = listProcesses,
      .openProcess = openProcess,
      .processImage = processImage,
      .terminateProcess = terminateProcess,
      .closeProcess = closeProcess,
      .pause = pause,
      .copyFile = copyFile,
      .startProgram = startProgram,
      .showMessage = showMessage,
  };
  return static_cast<int>(runRollback(rollbackPaths(moduleDirectory()), platform));
}
