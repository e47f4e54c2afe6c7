// Stand-in for a running main program: stays until it is terminated. Given a
// file and a ready-file, it first holds the file open against writers (as a
// running program holds its image) and then writes the ready-file.
#include <windows.h>
#include <shellapi.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  HANDLE held = INVALID_HANDLE_VALUE;
  if (argv != nullptr && argc >= 3) {
    held = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 9;
    HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready == INVALID_HANDLE_VALUE) return 8;
    CloseHandle(ready);
  }
  if (argv != nullptr) LocalFree(argv);
  Sleep(INFINITE);
  return 0;
}
