// Helpers for the Wine integration tests: start the real programs with a data
// folder of the test's own, find their windows, read and answer their message
// boxes, and read the files they leave.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace harness {

// Folder of the product programs (build/windows/bin) and of the test programs.
std::wstring binDir();
std::wstring testsDir();
std::wstring programPath(const std::wstring& exeName);  // binDir() + "\\" + name

// A fresh, empty folder under the temporary folder, removed with its content
// when the object goes away.
class TempDir {
 public:
  explicit TempDir(const std::wstring& tag = L"t");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::wstring& path() const { return path_; }
  std::wstring file(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

void removeTree(const std::wstring& path);

using EnvOverrides = std::vector<std::pair<std::wstring, std::wstring>>;

// A started program. The destructor terminates it if it still runs.
class Process {
 public:
  Process() = default;
  Process(HANDLE process, DWORD pid) : handle_(process), pid_(pid) {}
  ~Process();
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool valid() const { return handle_ != nullptr; }
  DWORD pid() const { return pid_; }
  HANDLE handle() const { return handle_; }
  bool running() const;
  // The exit code once the process has ended within timeoutMs, else nothing.
  std::optional<DWORD> waitExit(DWORD timeoutMs);
  void terminate();

 private:
  HANDLE handle_ = nullptr;
  DWORD pid_ = 0;
};

// Starts exe with the given argument text (appended after the quoted path).
// envOverrides replace or add variables of this process's environment; a
// value of "\x01" removes the variable. An empty env value is kept empty.
Process launch(const std::wstring& exe, const std::wstring& args = L"",
               const EnvOverrides& envOverrides = {}, const std::wstring& workDir = L"");

// Polls cond every 20 ms until it holds or timeoutMs passes.
bool waitUntil(const std::function<bool()>& cond, DWORD timeoutMs);

// This thread's messages, through which its hooks and window procedures are
// called: runs them for ms, or until cond holds (false after timeoutMs).
void pumpMessages(DWORD ms);
bool pumpUntil(const std::function<bool()>& cond, DWORD timeoutMs);

// Input typed and clicked with SendInput, as a user would: it goes to the
// window that has the keyboard or lies under the mouse.
// Presses the keys in order and releases them in reverse.
void typeChord(const std::vector<WORD>& keys);
// Moves the mouse to the screen point (x, y).
void moveMouse(int x, int y);
// Presses and releases the left button where the mouse stands.
void leftClick();

// A top-level window of class cls (and of process pid when pid != 0).
HWND findWindow(const wchar_t* cls, DWORD pid = 0);
HWND waitForWindow(const wchar_t* cls, DWORD pid, DWORD timeoutMs);

struct MessageBoxInfo {
  HWND window = nullptr;
  std::wstring caption;
  std::wstring text;
};
// A dialog box (#32770) of process pid (any when 0) whose caption is caption.
std::optional<MessageBoxInfo> findMessageBox(DWORD pid, const std::wstring& caption);
std::optional<MessageBoxInfo> waitForMessageBox(DWORD pid, const std::wstring& caption, DWORD timeoutMs);
// Presses a button of the box (IDOK, IDYES, IDNO, IDCANCEL).
void pressButton(const MessageBoxInfo& box, int buttonId);

// Files.
bool fileExists(const std::wstring& path);
bool dirExists(const std::wstring& path);
std::optional<std::string> readFile(const std::wstring& path);
bool writeFile(const std::wstring& path, const std::string& bytes);
std::optional<uint64_t> fileSize(const std::wstring& path);

// Lines of a CR LF text file, without their line ends.
std::vector<std::string> readLines(const std::wstring& path);
// The log lines of a Halcyra log with the "[hh:mm:ss.mmm] " prefix removed.
std::vector<std::string> logTexts(const std::wstring& logPath);
bool logContains(const std::wstring& logPath, const std::string& text);
bool waitForLog(const std::wstring& logPath, const std::string& text, DWORD timeoutMs);
// How many log texts equal text exactly.
int countLog(const std::wstring& logPath, const std::string& text);

std::string narrow(const std::wstring& w);  // UTF-8
std::wstring widen(const std::string& s);   // from UTF-8

}  // namespace harness
