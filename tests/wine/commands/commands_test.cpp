// The real Halcyra.exe under Wine, driven through its window as the shell and
// the system drive it: menu commands, tray clicks, hotkeys, the update
// command and lid notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/app_shell.h"
#include "app/commands.h"
#include "halcyra_run.h"
#include "lid_probe.h"

namespace {

// Log line written for each emergency hide; the tests count it, so the first and second hides can
// be told apart.
constexpr const char* kEmergency = "EMERGENCY overlay hidden and GPU released";

// The fallback of 99999 is outside every value the tests expect, so a missing key fails the check
// instead of passing as 0 (Preset 0 is a real value).
UINT iniValue(const HalcyraRun& run, const wchar_t* section, const wchar_t* key) {
  return GetPrivateProfileIntW(section, key, 99999, run.iniPath().c_str());
}

// rfind(prefix, 0) == 0 is a starts-with test, needed because "Settings saved: " lines carry
// varying text after the prefix.
int countLogPrefix(const std::wstring& log, const std::string& prefix) {
  int n = 0;
  for (const std::string& t : harness::logTexts(log)) n += t.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

// Posts without waiting, so callers must wait on the log or the ini file before checking the
// result.
void command(HWND overlay, WPARAM id) { PostMessageW(overlay, WM_COMMAND, id, 0); }
// Imitates the shell's tray callback, with the icon id in wParam and the mouse message in lParam.
void tray(HWND overlay, UINT mouseMessage) { PostMessageW(overlay, TrayCallbackMessage, TrayIconId, mouseMessage); }

// A started program with its overlay window, ready for commands.
StartedRun startReady(HalcyraRun& run, const std::wstring& exe = L"") {
  // The last line of start-up in normal mode.
  return run.startReady("LID notification", L"", exe);
}

// The process's exit code, and that its log ends with the stop banner.
void exitWithCommand(HalcyraRun& run, StartedRun& s) {
  // 2003 is the command these tests use to exit the program.
  command(s.overlay, 2003);
  // Empty if the process is still running after 15 s; 0 is the expected exit code.
  auto code = s.process.waitExit(15000);
  ASSERT_TRUE(code) << "the exit command did not end the program";
  EXPECT_EQ(*code, 0u);
  // Checking that the last log text is the stop banner shows that the exit went through the full
  // shutdown.
  auto texts = harness::logTexts(run.logPath());
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "=== Halcyra 1.0 stop ===");
}

// FALSE lets the copy overwrite an existing file.
bool copyFile(const std::wstring& from, const std::wstring& to) { return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0; }

}  // namespace

TEST(Commands, ResidualAndAtmospherePresetsChangeTheFileAndLog) {
  HalcyraRun run;
  run.skipFirstRunNotice();
  StartedRun s = startReady(run);
  ASSERT_TRUE(s.overlay);

  // Pairs of command id and the ResidualMs value it must store; each command causes exactly one
  // save.
  const std::pair<WPARAM, UINT> residual[] = {{2101, 800}, {2102, 1800}, {2103, 3000}, {2104, 4500}, {2105, 6000}};
  int saved = 0;
  for (const auto& [id, ms] : residual) {
    command(s.overlay, id);
    ++saved;
    // Waits for the exact save count rather than for any save line, because earlier saves are
    // already in the log.
    ASSERT_TRUE(harness::waitUntil(
        [&] { return countLogPrefix(run.logPath(), "Settings saved: ") == saved; }, 5000))
        << id;
    EXPECT_EQ(iniValue(run, L"Focus", L"ResidualMs"), ms) << id;
  }
  for (UINT preset = 0; preset < 4; ++preset) {
    // Starting away from the preset, so that each command is seen to act.
    const UINT id = 2301 + (3 - preset);
    command(s.overlay, id);
    ++saved;
    // Worked through: preset=0 sends 2304 and expects 3, and the last pass sends 2301 and expects
    // 0, so the file ends at Preset 0.
    ASSERT_TRUE(harness::waitForLog(run.logPath(), "Atmosphere preset=" + std::to_string(3 - preset), 5000)) << id;
    EXPECT_EQ(iniValue(run, L"Atmosphere", L"Preset"), 3 - preset) << id;
  }
  // Nine saves in all, five residual and four preset, so no command saved twice.
  EXPECT_EQ(countLogPrefix(run.logPath(), "Settings saved: "), saved);
  // Each save writes every key again: the residual survives the presets.
  EXPECT_EQ(iniValue(run, L"Focus", L"ResidualMs"), 6000u);

  // Ids outside the table are passed on and change nothing.
  for (WPARAM id : {2000, 2004, 2106, 2203, 2305}) command(s.overlay, id);
  // The absence of a save can't be awaited, so the test waits a fixed time before checking that
  // the count is unchanged.
  Sleep(400);
  EXPECT_EQ(countLogPrefix(run.logPath(), "Settings saved: "), saved);
  EXPECT_TRUE(s.process.running());

  exitWithCommand(run, s);
}

TEST(Commands, FocusToggleAndLidTestFromTheMenu) {
  HalcyraRun run;
  run.skipFirstRunNotice();
  StartedRun s = startReady(run);
  ASSERT_TRUE(s.overlay);
  // The same id twice gives on and then off.
  command(s.overlay, 2001);
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "FOCUS on", 5000));
  command(s.overlay, 2001);
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "FOCUS off", 5000));
  // 2002 starts the lid effect without any lid event.
  command(s.overlay, 2002);
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "LID GPU effect start", 5000));
  exitWithCommand(run, s);
  // Exactly one "FOCUS on", so neither the lid test nor the exit switched focus on again.
  EXPECT_EQ(harness::countLog(run.logPath(), "FOCUS on"), 1);
}

TEST(TrayIcon, DoubleClickTogglesFocusAndSingleClicksDoNothing) {
  HalcyraRun run;
  run.skipFirstRunNotice();
  StartedRun s = startReady(run);
  ASSERT_TRUE(s.overlay);
  // Single left clicks, moves, the right button and the right double-click must none of them
  // toggle focus.
  for (UINT m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK}) tray(s.overlay, m);
  Sleep(500);
  // "FOCUS" matches both "on" and "off", so any reaction would show.
  EXPECT_FALSE(harness::logContains(run.logPath(), "FOCUS"));

  tray(s.overlay, WM_LBUTTONDBLCLK);
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "FOCUS on", 5000));
  tray(s.overlay, WM_LBUTTONDBLCLK);
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "FOCUS off", 5000));
  exitWithCommand(run, s);
  EXPECT_EQ(harness::countLog(run.logPath(), "FOCUS on"), 1);
}

TEST(EmergencyHotkey, HidesWithFocusOffAndOnAndEndsFocus) {
  HalcyraRun run;
  run.skipFirstRunNotice();
  StartedRun s = startReady(run);
  ASSERT_TRUE(s.overlay);

  // The hide runs and logs even when focus is off.
  PostMessageW(s.overlay, WM_HOTKEY, HotkeyEmergencyHide, 0);
  ASSERT_TRUE(harness::waitForLog(run.logPath(), kEmergency, 5000)) << "with focus off";

  PostMessageW(s.overlay, WM_HOTKEY, HotkeyToggleFocus, 0);
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "FOCUS on", 5000));
  PostMessageW(s.overlay, WM_HOTKEY, HotkeyEmergencyHide, 0);
  // A count of 2 tells the second hide from the first, which is already in the log.
  ASSERT_TRUE(harness::waitUntil([&] { return harness::countLog(run.logPath(), kEmergency) == 2; }, 5000));
  // The hide ended focus without the toggle, so the next toggle switches it on.
  PostMessageW(s.overlay, WM_HOTKEY, HotkeyToggleFocus, 0);
  ASSERT_TRUE(harness::waitUntil([&] { return harness::countLog(run.logPath(), "FOCUS on") == 2; }, 5000));
  // Focus never logs "off" here: both times it ended through the hide.
  EXPECT_EQ(harness::countLog(run.logPath(), "FOCUS off"), 0);

  // Another hotkey id is passed on.
  PostMessageW(s.overlay, WM_HOTKEY, 103, 0);
  // Fixed wait, since only the absence of a third hide is checked.
  Sleep(300);
  EXPECT_EQ(harness::countLog(run.logPath(), kEmergency), 2);
  exitWithCommand(run, s);
}

TEST(UpdateCommand, StartsTheUpdaterBesideTheProgramWithAnEmptyCommandLine) {
  HalcyraRun run;
  run.skipFirstRunNotice();
  harness::TempDir install(L"install");
  const std::wstring exe = install.file(L"Halcyra.exe");
  ASSERT_TRUE(copyFile(harness::programPath(L"Halcyra.exe"), exe));
  ASSERT_TRUE(copyFile(harness::testsDir() + L"\\halcyra_updater_standin.exe", install.file(L"HalcyraUpdater.exe")));
  StartedRun s = startReady(run, exe);
  ASSERT_TRUE(s.overlay);

  command(s.overlay, 2005);
  ASSERT_TRUE(harness::waitUntil([&] { return harness::fileExists(install.file(L"updater-ran.txt")); }, 10000))
      << "the updater beside the program was not started";
  Sleep(200);
  auto line = harness::readFile(install.file(L"updater-ran.txt"));
  ASSERT_TRUE(line);
  // The program path, quoted or not, and nothing after it.
  std::string rest = *line;
  const std::string path = harness::narrow(install.file(L"HalcyraUpdater.exe"));
  // Quoted case, for example "\"<path>\"": the path plus its two quotes are skipped, and only
  // spaces may follow.
  if (!rest.empty() && rest[0] == '"') {
    // Guards the substr below, which would throw if its start were past the end.
    ASSERT_GE(rest.size(), path.size() + 2) << rest;
    rest = rest.substr(path.size() + 2);
  } else {
    // Unquoted case: min keeps substr inside the string when the line is shorter than the path.
    rest = rest.substr(std::min(rest.size(), path.size()));
  }
  EXPECT_EQ(rest.find_first_not_of(' '), std::string::npos) << "arguments passed: " << *line;
  EXPECT_TRUE(harness::logContains(run.logPath(), "UPDATE unpackaged app -> signed updater"));
  // When the updater starts, no message box is shown.
  EXPECT_FALSE(harness::findMessageBox(s.process.pid(), UpdateBoxCaption));
  exitWithCommand(run, s);
}

TEST(UpdateCommand, MissingUpdaterIsReportedAndNothingIsStarted) {
  HalcyraRun run;
  run.skipFirstRunNotice();
  harness::TempDir install(L"install");
  const std::wstring exe = install.file(L"Halcyra.exe");
  ASSERT_TRUE(copyFile(harness::programPath(L"Halcyra.exe"), exe));
  StartedRun s = startReady(run, exe);
  ASSERT_TRUE(s.overlay);

  command(s.overlay, 2005);
  // No updater was copied this time, so the program must show the box with UpdaterMissingText.
  auto box = harness::waitForMessageBox(s.process.pid(), UpdateBoxCaption, 10000);
  ASSERT_TRUE(box) << "no message box";
  EXPECT_EQ(box->text, UpdaterMissingText);
  harness::pressButton(*box, IDOK);
  // Pressing OK closes the box; the test waits until it has gone before going on.
  ASSERT_TRUE(harness::waitUntil([&] { return !harness::findMessageBox(s.process.pid(), UpdateBoxCaption); }, 5000));
  EXPECT_TRUE(harness::logContains(run.logPath(), "UPDATE unpackaged app -> signed updater"));
  // The program goes on and still answers commands.
  command(s.overlay, 2102);
  ASSERT_TRUE(harness::waitUntil([&] { return iniValue(run, L"Focus", L"ResidualMs") == 1800; }, 5000));
  exitWithCommand(run, s);
}

// The system reports the lid state once right after the registration; only a
// change from closed to open may start the effect.
TEST(LidSwitch, OnlyAnOpeningAfterAClosedReportStartsTheEffect) {
  HalcyraRun run;
  run.skipFirstRunNotice();
  StartedRun s = startReady(run);
  ASSERT_TRUE(s.overlay);
  ASSERT_TRUE(harness::logContains(run.logPath(), "LID notification registered"))
      << "this test needs the lid registration to succeed";

  // Loaded here only to get the hook address and module handle; SetWindowsHookExW then loads the
  // DLL into the thread that owns the overlay.
  HMODULE probe = LoadLibraryW((harness::testsDir() + L"\\lid_probe.dll").c_str());
  ASSERT_TRUE(probe);
  auto proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(probe, "lidProbeHook")));
  ASSERT_TRUE(proc);
  // A WH_GETMESSAGE hook on the overlay's thread sees the posted probe message there.
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, proc, probe, GetWindowThreadProcessId(s.overlay, nullptr));
  ASSERT_TRUE(hook);

  auto lid = [&](DWORD value, LPARAM kind) { PostMessageW(s.overlay, kLidProbeMessage, value, kind); };
  // Waits for an exact count, because earlier lines with the same text stay in the log.
  auto settle = [&](const std::string& line, int count) {
    return harness::waitUntil([&] { return harness::countLog(run.logPath(), line) == count; }, 5000);
  };
  lid(1, kLidRecordGood);  // the report right after registering: lid open
  ASSERT_TRUE(settle("LID state open", 1));
  // Three malformed records, one of them claiming open and two closed, must change nothing; only
  // the good closed record after them counts.
  lid(1, kLidRecordOtherGuid);
  lid(0, kLidRecordShortData);
  lid(0, kLidRecordOtherEvent);
  lid(0, kLidRecordGood);
  ASSERT_TRUE(settle("LID state closed", 1));
  // The effect must not start yet: the open report before closed was the first one after
  // registering.
  EXPECT_FALSE(harness::logContains(run.logPath(), "LID GPU effect start")) << "the initial open report started it";
  lid(1, kLidRecordGood);  // opened
  ASSERT_TRUE(settle("LID state open", 2));
  ASSERT_TRUE(settle("LID GPU effect start", 1));
  // A second open report logs the state again but must not restart the effect.
  lid(1, kLidRecordGood);  // still open
  ASSERT_TRUE(settle("LID state open", 3));
  // Fixed wait, since only the absence of a second start is checked.
  Sleep(200);
  EXPECT_EQ(harness::countLog(run.logPath(), "LID GPU effect start"), 1);
  // The malformed records logged nothing.
  EXPECT_EQ(harness::countLog(run.logPath(), "LID state closed"), 1);

  // Unhooks before releasing this process's hold on the probe module that the hook names.
  UnhookWindowsHookEx(hook);
  FreeLibrary(probe);
  exitWithCommand(run, s);
}
