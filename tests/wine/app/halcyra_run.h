// One run of the real Halcyra.exe with a data folder of the test's own.
#pragma once

#include <string>

#include "harness.h"

// A started program and its overlay window.
struct StartedRun {
  harness::Process process;
  HWND overlay = nullptr;
};

class HalcyraRun {
 public:
  HalcyraRun();
  // LOCALAPPDATA of the run, and the files the program keeps in it.
  std::wstring localAppData() const { return root_.path(); }
  std::wstring dataDir() const { return root_.path() + L"\\Halcyra"; }
  std::wstring logPath() const { return dataDir() + L"\\Halcyra.log"; }
  std::wstring iniPath() const { return dataDir() + L"\\settings.ini"; }

  // Creates the data folder and writes settings.ini (bytes as given).
  void writeIni(const std::string& content);
  // Marks the first-run notice as shown, so a start does not stop at it.
  void skipFirstRunNotice() { writeIni("[General]\r\nFirstRunNotice=1\r\n"); }

  harness::Process start(const std::wstring& args = L"", const harness::EnvOverrides& extraEnv = {});
  // Starts exe (the built Halcyra.exe when empty) and waits for its overlay
  // window, then for readyLine in the log: the line that ends the part of
  // start-up the test needs. overlay stays null when either does not come.
  StartedRun startReady(const std::string& readyLine, const std::wstring& args = L"",
                        const std::wstring& exe = L"");
  // Waits until the program's overlay window exists; null after timeoutMs.
  HWND waitForOverlay(const harness::Process& p, DWORD timeoutMs = 15000);
  // Posts WM_CLOSE to the overlay window and returns the exit code (or -1).
  long closeAndWait(harness::Process& p, DWORD timeoutMs = 15000);

 private:
  harness::TempDir root_;
};

constexpr const wchar_t* kOverlayClass = L"HalcyraGpuOverlayWindow";
constexpr const wchar_t* kFirstRunCaption = L"欢迎使用 Halcyra";
