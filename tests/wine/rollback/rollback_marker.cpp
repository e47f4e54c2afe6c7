// Stand-in for the restored main program: writes "restored.marker" beside
// itself, holding its own path and command line, and exits.
#include <windows.h>

#include <string>
#include <vector>

namespace {
std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}
}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::vector<wchar_t> buf(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  std::wstring self(buf.data(), n);
  size_t cut = self.find_last_of(L"\\/");
  std::wstring marker = (cut == std::wstring::npos ? std::wstring(L".") : self.substr(0, cut)) + L"\\restored.marker";
  // Written aside and moved into place, so a reader never sees half of it.
  std::wstring partial = marker + L".part";
  std::string text = utf8(self) + "\r\n" + utf8(GetCommandLineW()) + "\r\n";
  HANDLE h = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  DWORD put = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
  CloseHandle(h);
  return MoveFileExW(partial.c_str(), marker.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
