/*
 * Implements the test helpers: it finds the product and test folders from this executable's path,
 * keeps temporary folders that are removed recursively on destruction, and starts child processes
 * with an edited environment. Each child is owned by a move-only Process, which ends it when the
 * object is destroyed. Waits either poll plainly or pump this thread's messages, input is
 * synthesised through SendInput, and window and message-box lookups share one EnumWindows
 * callback. The log queries are built on readLines, which is built on readFile, so each query
 * rereads the whole file and waitForLog repeats that every 20 ms.
 */
#include "harness.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <map>

namespace harness {

namespace {

// The executable's path cut at its last slash or backslash: C:\t\tests\a.exe gives C:\t\tests. A
// path with no separator gives ".". n is the length GetModuleFileNameW copied.
std::wstring moduleDir() {
  wchar_t buf[MAX_PATH * 4] = {};
  DWORD n = GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(std::size(buf)));
  std::wstring p(buf, n);
  size_t cut = p.find_last_of(L"\\/");
  return cut == std::wstring::npos ? L"." : p.substr(0, cut);
}

// Environment names are compared through this, so Path and PATH map to one key.
std::wstring upper(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(towupper(c));
  return s;
}

}  // namespace

std::wstring testsDir() { return moduleDir(); }

// One folder up from the executable's folder, then "bin": C:\t\tests gives C:\t\bin. A folder with
// no separator gives ".\bin".
std::wstring binDir() {
  std::wstring d = moduleDir();
  size_t cut = d.find_last_of(L"\\/");
  return (cut == std::wstring::npos ? std::wstring(L".") : d.substr(0, cut)) + L"\\bin";
}

std::wstring programPath(const std::wstring& exeName) { return binDir() + L"\\" + exeName; }

TempDir::TempDir(const std::wstring& tag) {
  // Shared by every TempDir of the process, so two objects built in the same tick still get
  // different names.
  static std::atomic<unsigned> counter{0};
  wchar_t tmp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, tmp);
  // Retries with the next counter value until CreateDirectoryW makes a folder that did not exist
  // before.
  for (;;) {
    wchar_t name[64] = {};
    swprintf(name, 64, L"halcyra-%ls-%lu-%u-%llu", tag.c_str(), GetCurrentProcessId(), counter++,
             static_cast<unsigned long long>(GetTickCount64()));
    std::wstring p = std::wstring(tmp) + name;
    if (CreateDirectoryW(p.c_str(), nullptr)) {
      path_ = p;
      return;
    }
  }
}

TempDir::~TempDir() { removeTree(path_); }

// Depth first: it deletes the files, empties and removes the subfolders, then removes this folder.
// Failures are ignored.
void removeTree(const std::wstring& path) {
  // Without this check an empty path would enumerate "\*", the root of the current drive.
  if (path.empty()) return;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring n = fd.cFileName;
      if (n == L"." || n == L"..") continue;
      std::wstring full = path + L"\\" + n;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        removeTree(full);
      } else {
        // DeleteFileW refuses read-only files, so the attribute is cleared first.
        SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(full.c_str());
      }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryW(path.c_str());
}

// A still-running child is ended with exit code 1 and given up to 5 s to go. A moved-from or
// failed launch has a null handle and is left alone.
Process::~Process() {
  if (handle_) {
    if (running()) {
      TerminateProcess(handle_, 1);
      WaitForSingleObject(handle_, 5000);
    }
    CloseHandle(handle_);
  }
}

Process::Process(Process&& other) noexcept : handle_(other.handle_), pid_(other.pid_) {
  // Cleared so the source's destructor no longer touches the process.
  other.handle_ = nullptr;
  other.pid_ = 0;
}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    // Releases the process held now, terminating it if it still runs, before taking the other one.
    this->~Process();
    handle_ = other.handle_;
    pid_ = other.pid_;
    other.handle_ = nullptr;
    other.pid_ = 0;
  }
  return *this;
}

bool Process::running() const {
  // With a zero timeout, WAIT_TIMEOUT means the handle is not yet signalled, so the process still
  // runs. A null handle counts as not running.
  return handle_ && WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> Process::waitExit(DWORD timeoutMs) {
  if (!handle_) return std::nullopt;
  if (WaitForSingleObject(handle_, timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  if (!GetExitCodeProcess(handle_, &code)) return std::nullopt;
  return code;
}

void Process::terminate() {
  if (handle_ && running()) {
    TerminateProcess(handle_, 1);
    WaitForSingleObject(handle_, 5000);
  }
}

Process launch(const std::wstring& exe, const std::wstring& args, const EnvOverrides& envOverrides,
               const std::wstring& workDir) {
  // Build the child's environment: ours with the overrides applied. Keys are
  // compared without regard to case, as Windows does.
  std::map<std::wstring, std::pair<std::wstring, std::wstring>> vars;  // UPPER -> (name, value)
  // The block is a run of NUL-terminated "name=value" strings closed by an empty one; the loop
  // stops at that empty string.
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* p = block; p && *p; p += wcslen(p) + 1) {
    std::wstring entry = p;
    // The search starts at index 1 because entries such as "=C:=C:\dir" have names that begin with
    // '='.
    size_t eq = entry.find(L'=', 1);
    if (eq == std::wstring::npos) continue;
    std::wstring name = entry.substr(0, eq);
    vars[upper(name)] = {name, entry.substr(eq + 1)};
  }
  if (block) FreeEnvironmentStringsW(block);
  for (const auto& [name, value] : envOverrides) {
    // The "\x01" marker erases the variable. Any other value, even an empty one, is set under the
    // override's own spelling.
    if (value == L"\x01") {
      vars.erase(upper(name));
    } else {
      vars[upper(name)] = {name, value};
    }
  }
  std::wstring env;
  // Entries come out in map order, sorted by uppercase name. Each ends with a NUL and one more NUL
  // closes the block, the layout CREATE_UNICODE_ENVIRONMENT expects.
  for (const auto& [key, nv] : vars) {
    env += nv.first + L"=" + nv.second;
    env.push_back(L'\0');
  }
  env.push_back(L'\0');

  // The path is quoted so the child's first argument survives spaces in it; args are appended as
  // given.
  std::wstring cmd = L"\"" + exe + L"\"";
  if (!args.empty()) cmd += L" " + args;
  // CreateProcessW may write into the command line, so it gets a writable copy.
  std::vector<wchar_t> cmdBuf(cmd.begin(), cmd.end());
  cmdBuf.push_back(L'\0');

  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(exe.c_str(), cmdBuf.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                      env.data(), workDir.empty() ? nullptr : workDir.c_str(), &si, &pi)) {
    // On failure, valid() is false and pid() is 0.
    return Process();
  }
  CloseHandle(pi.hThread);
  return Process(pi.hProcess, pi.dwProcessId);
}

// cond is checked before the deadline, so it runs at least once even with a timeout of 0.
bool waitUntil(const std::function<bool()>& cond, DWORD timeoutMs) {
  ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    if (cond()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(20);
  }
}

void pumpMessages(DWORD ms) {
  // The condition never holds, so this always pumps for the full ms.
  pumpUntil([] { return false; }, ms);
}

bool pumpUntil(const std::function<bool()>& cond, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    MSG msg;
    // Every queued message is drained before each check, so hooks and window procedures run
    // between polls.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (cond()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(5);
  }
}

// {VK_CONTROL, 'C'} sends Ctrl down, C down, C up, Ctrl up in a single SendInput call.
void typeChord(const std::vector<WORD>& keys) {
  std::vector<INPUT> in;
  auto key = [&](WORD vk, DWORD flags) {
    INPUT i = {};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    i.ki.dwFlags = flags;
    in.push_back(i);
  };
  for (WORD k : keys) key(k, 0);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) key(*it, KEYEVENTF_KEYUP);
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

void moveMouse(int x, int y) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  // Absolute moves are scaled to 0..65535 across the primary screen. On a 1024-pixel screen, x=0
  // gives 0 and x=1023 gives 65535.
  in.mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
  in.mi.dy = y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof(INPUT));
}

void leftClick() {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof(INPUT));
}

namespace {
// A pid of 0 and a null caption match anything. found stays null when no window matches.
struct FindCtx {
  const wchar_t* cls;
  DWORD pid;
  const std::wstring* caption;
  HWND found;
};

BOOL CALLBACK findProc(HWND hwnd, LPARAM lp) {
  auto* ctx = reinterpret_cast<FindCtx*>(lp);
  wchar_t cls[256] = {};
  GetClassNameW(hwnd, cls, 256);
  // Returning TRUE keeps the enumeration going; returning FALSE stops it at the first window that
  // passes class, process and caption.
  if (wcscmp(cls, ctx->cls) != 0) return TRUE;
  if (ctx->pid) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != ctx->pid) return TRUE;
  }
  if (ctx->caption) {
    wchar_t title[512] = {};
    GetWindowTextW(hwnd, title, 512);
    // The caption must match exactly, with case.
    if (*ctx->caption != title) return TRUE;
  }
  ctx->found = hwnd;
  return FALSE;
}
}  // namespace

HWND findWindow(const wchar_t* cls, DWORD pid) {
  FindCtx ctx{cls, pid, nullptr, nullptr};
  // Only top-level windows are enumerated, and the first match found wins.
  EnumWindows(findProc, reinterpret_cast<LPARAM>(&ctx));
  return ctx.found;
}

HWND waitForWindow(const wchar_t* cls, DWORD pid, DWORD timeoutMs) {
  HWND h = nullptr;
  // h is assigned inside the condition, so it keeps the handle from the successful poll, or stays
  // null after the timeout.
  waitUntil([&] { return (h = findWindow(cls, pid)) != nullptr; }, timeoutMs);
  return h;
}

std::optional<MessageBoxInfo> findMessageBox(DWORD pid, const std::wstring& caption) {
  FindCtx ctx{L"#32770", pid, &caption, nullptr};
  EnumWindows(findProc, reinterpret_cast<LPARAM>(&ctx));
  if (!ctx.found) return std::nullopt;
  MessageBoxInfo info;
  info.window = ctx.found;
  info.caption = caption;
  // The text is read from the box's control with id 0xFFFF; when that control is absent, text
  // stays empty. The zero-filled buffer keeps data() terminated.
  HWND text = GetDlgItem(ctx.found, 0xFFFF);
  if (text) {
    int len = GetWindowTextLengthW(text);
    std::vector<wchar_t> buf(static_cast<size_t>(len) + 2, L'\0');
    GetWindowTextW(text, buf.data(), len + 1);
    info.text = buf.data();
  }
  return info;
}

std::optional<MessageBoxInfo> waitForMessageBox(DWORD pid, const std::wstring& caption, DWORD timeoutMs) {
  // A box exists before its controls are filled in; it is ready to be read
  // and answered once it is shown.
  std::optional<MessageBoxInfo> box;
  waitUntil(
      [&] {
        box = findMessageBox(pid, caption);
        return box.has_value() && IsWindowVisible(box->window);
      },
      timeoutMs);
  // After a timeout the last box found may still be hidden; it is dropped so callers only get a
  // shown box.
  if (box && !IsWindowVisible(box->window)) box.reset();
  return box;
}

void pressButton(const MessageBoxInfo& box, int buttonId) {
  // Posted rather than sent, so this thread does not wait on the box's owner. lParam carries the
  // button's handle, as a real BN_CLICKED does.
  PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box.window, buttonId)));
}

bool fileExists(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool dirExists(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::string> readFile(const std::wstring& path) {
  // All sharing modes are allowed, so the file can be read while its program still writes, renames
  // or deletes it.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string out;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof(buf), &got, nullptr) && got > 0) out.append(buf, got);
  CloseHandle(h);
  return out;
}

bool writeFile(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  size_t off = 0;
  bool ok = true;
  while (off < bytes.size()) {
    // Chunks are at most 1 MiB so each size fits a DWORD. A zero-byte write counts as failure, so
    // the loop cannot spin forever.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - off, 1u << 20));
    DWORD put = 0;
    if (!WriteFile(h, bytes.data() + off, chunk, &put, nullptr) || put == 0) {
      ok = false;
      break;
    }
    off += put;
  }
  CloseHandle(h);
  return ok;
}

std::optional<uint64_t> fileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d)) return std::nullopt;
  return (static_cast<uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

std::vector<std::string> readLines(const std::wstring& path) {
  std::vector<std::string> lines;
  auto text = readFile(path);
  if (!text) return lines;
  size_t start = 0;
  // Splits on CR LF only. "a\r\nb" gives a and b; "a\r\n" gives only a; a missing or empty file
  // gives no lines.
  while (start < text->size()) {
    size_t end = text->find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text->substr(start));
      break;
    }
    lines.push_back(text->substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> logTexts(const std::wstring& logPath) {
  std::vector<std::string> out;
  for (const auto& line : readLines(logPath)) {
    // "[hh:mm:ss.mmm] " is 15 characters.
    if (line.size() >= 15 && line[0] == '[' && line[13] == ']' && line[14] == ' ') {
      out.push_back(line.substr(15));
    } else {
      out.push_back(line);
    }
  }
  return out;
}

bool logContains(const std::wstring& logPath, const std::string& text) {
  for (const auto& t : logTexts(logPath)) {
    // Matches substrings, unlike countLog, which needs the whole text to be equal.
    if (t.find(text) != std::string::npos) return true;
  }
  return false;
}

bool waitForLog(const std::wstring& logPath, const std::string& text, DWORD timeoutMs) {
  return waitUntil([&] { return logContains(logPath, text); }, timeoutMs);
}

int countLog(const std::wstring& logPath, const std::string& text) {
  int n = 0;
  for (const auto& t : logTexts(logPath)) n += (t == text) ? 1 : 0;
  return n;
}

std::string narrow(const std::wstring& w) {
  // A zero-length input would make the conversion report failure, so an empty string returns
  // early. The first call measures the output; the second fills it.
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::wstring widen(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

}  // namespace harness
