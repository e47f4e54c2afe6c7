// Stands in for the signed update installer: records that it ran, and from
// where, in the file named by HALCYRA_TEST_INSTALLER_MARKER.
#include <windows.h>

#include <string>

int wmain() {
  wchar_t marker[MAX_PATH * 2] = {};
  DWORD n = GetEnvironmentVariableW(L"HALCYRA_TEST_INSTALLER_MARKER", marker, MAX_PATH * 2);
  if (n == 0 || n >= MAX_PATH * 2) return 3;
  wchar_t self[MAX_PATH * 2] = {};
  DWORD selfLength = GetModuleFileNameW(nullptr, self, MAX_PATH * 2);
  std::string text;
  int size = WideCharToMultiByte(CP_UTF8, 0, self, static_cast<int>(selfLength), nullptr, 0, nullptr, nullptr);
  text.resize(static_cast<size_t>(size));
  WideCharToMultiByte(CP_UTF8, 0, self, static_cast<int>(selfLength), text.data(), size, nullptr, nullptr);
  HANDLE file = CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 4;
  DWORD written = 0;
  BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return ok ? 0 : 5;
}
