// Tries, as another process would, to change a file: open it for writing,
// rename it (and back), delete it, and move another file into its place.
// usage: lock_probe.exe FILE REPLACEMENT
// The exit code has a bit for each attempt that succeeded: 1 open for
// writing, 2 rename, 4 delete, 8 replace; 64 for a wrong call.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 64;
  const std::wstring file = argv[1];
  const std::wstring replacement = argv[2];
  const std::wstring moved = file + L".moved";
  int succeeded = 0;

  // Every kind of sharing is offered, so only the holder's sharing can refuse.
  HANDLE writer = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (writer != INVALID_HANDLE_VALUE) {
    succeeded |= 1;
    CloseHandle(writer);
  }
  if (MoveFileW(file.c_str(), moved.c_str())) {
    succeeded |= 2;
    MoveFileW(moved.c_str(), file.c_str());
  }
  if (DeleteFileW(file.c_str())) succeeded |= 4;
  if (MoveFileExW(replacement.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING)) succeeded |= 8;
  return succeeded;
}
