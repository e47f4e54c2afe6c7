#include "rollback/paths.h"

namespace rollback {

namespace {

// The main program's name is plain ASCII, so folding A-Z is the whole of a
// case-blind comparison with it: no other character can match one of its
// letters in any case.
wchar_t foldAscii(wchar_t c) {
  return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool equalsIgnoringAsciiCase(const wchar_t* a, const wchar_t* b) {
  for (;; ++a, ++b) {
    if (foldAscii(*a) != foldAscii(*b)) return false;
    if (*a == L'\0') return true;
  }
}

}  // namespace

std::wstring directoryOfModulePath(const std::wstring& modulePath) {
  const size_t cut = modulePath.find_last_of(L"\\/");
  if (cut == std::wstring::npos) return L".";
  return modulePath.substr(0, cut);
}

RollbackPaths rollbackPaths(const std::wstring& folder) {
  RollbackPaths p;
  p.backupFolder = folder + L"\\" + kBackupFolderName;
  p.liveMain = folder + L"\\" + kMainProgramName;
  p.liveHelper = folder + L"\\" + kHelperProgramName;
  p.backupMain = p.backupFolder + L"\\" + kMainProgramName;
  p.backupHelper = p.backupFolder + L"\\" + kHelperProgramName;
  return p;
}

bool isMainProgramImage(const wchar_t* imageName) {
  if (imageName == nullptr) return false;
  const wchar_t* bare = imageName;
  for (const wchar_t* c = imageName; *c != L'\0'; ++c) {
    if (*c == L'\\' || *c == L'/') bare = c + 1;
  }
  return equalsIgnoringAsciiCase(bare, kMainProgramName);
}

bool shouldTerminate(uint32_t processId, uint32_t ownProcessId, const wchar_t* imageName) {
  return processId != ownProcessId && isMainProgramImage(imageName);
}

}  // namespace rollback
