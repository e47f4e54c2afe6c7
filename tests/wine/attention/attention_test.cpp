// The helper link and the click memory in the real Halcyra.exe under Wine.
// A copy of the program runs from a folder of its own, beside a stand-in
// helper of ours, so the program finds it as it would find the real one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_shell.h"
#include "halcyra_run.h"
#include "timer_probe_reader.h"

namespace {

// The program looks for this name in its own folder, which is why ProgramFolder copies it beside
// the exe.
const wchar_t* kHelperName = L"HalcyraSemanticHelperV4.exe";
// In a fallback run the first line must come directly before the second, as the fallback test
// checks.
const char* kMissing = "SMART prebuilt helper missing; mouse fallback only";
const char* kUnavailable = "SMART helper unavailable; mouse fallback only";

enum class Helper { Absent, Present };

// A program folder with a copy of Halcyra.exe and, when asked, the helper.
class ProgramFolder {
 public:
  // Both copies overwrite. The helper copy is tried only if the exe copy worked, and copied_ ends
  // false if either fails.
  explicit ProgramFolder(Helper helper) : dir_(L"prog") {
    copied_ = CopyFileW(harness::programPath(L"Halcyra.exe").c_str(), exe().c_str(), FALSE) != FALSE;
    if (copied_ && helper == Helper::Present) copied_ = addHelper();
  }
  // Whether everything asked for is in the folder.
  bool copied() const { return copied_; }
  std::wstring path() const { return dir_.path(); }
  std::wstring exe() const { return dir_.file(L"Halcyra.exe"); }
  std::wstring helper() const { return dir_.file(kHelperName); }

 private:
  bool addHelper() {
    return CopyFileW((harness::testsDir() + L"\\" + kHelperName).c_str(), helper().c_str(), FALSE) != FALSE;
  }

  harness::TempDir dir_;
  bool copied_ = false;
};

// What the stand-in wrote, line by line.
class HelperReport {
 public:
  // The report sits in its own temporary folder; startFrom passes its path through
  // HALCYRA_HELPER_REPORT.
  HelperReport() : dir_(L"rep") {}
  std::wstring path() const { return dir_.file(L"helper.txt"); }
  // Only text ending in '\n' counts, so a line still being written is not seen. For example,
  // "ready\nactive=0" yields just "ready". A missing file yields no lines.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    auto text = harness::readFile(path());
    if (!text) return out;
    size_t start = 0;
    for (size_t nl = text->find('\n'); nl != std::string::npos; nl = text->find('\n', start)) {
      out.push_back(text->substr(start, nl - start));
      start = nl + 1;
    }
    return out;
  }
  // Returns the rest of the first line that starts with key and "=", so "pid=1234" gives "1234".
  // Returns an empty string when no line matches.
  std::string value(const std::string& key) const {
    for (const auto& l : lines()) {
      if (l.rfind(key + "=", 0) == 0) return l.substr(key.size() + 1);
    }
    return {};
  }
  bool has(const std::string& line) const {
    for (const auto& l : lines()) {
      if (l == line) return true;
    }
    return false;
  }
  // Polls by rereading the whole file each time.
  bool waitFor(const std::string& line, DWORD ms) const {
    return harness::waitUntil([&] { return has(line); }, ms);
  }
  // The active values reported, in order.
  std::vector<std::string> actives() const {
    // Keeps repeats, so the order of focus changes can be compared as a sequence.
    std::vector<std::string> out;
    for (const auto& l : lines()) {
      if (l.rfind("active=", 0) == 0) out.push_back(l);
    }
    return out;
  }

 private:
  harness::TempDir dir_;
};

harness::Process startFrom(const ProgramFolder& folder, HalcyraRun& run, const HelperReport& report,
                           const wchar_t* mode) {
  // Started from another folder, so the helper's folder is the program's
  // own choice.
  return harness::launch(folder.exe(), L"",
                         {{L"LOCALAPPDATA", run.localAppData()},
                          {L"HALCYRA_HELPER_REPORT", report.path()},
                          {L"HALCYRA_HELPER_MODE", mode}},
                         harness::testsDir());
}

// Posts the hotkey message directly, so no key press is needed.
void toggleFocus(HWND overlay) { PostMessageW(overlay, WM_HOTKEY, HotkeyToggleFocus, 0); }

// Compared without case, as Windows paths may differ only in case.
bool sameText(const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

// The helper's own process, opened while it runs so its exit code stays
// readable after it has gone.
HANDLE openHelper(const HelperReport& report) {
  const DWORD pid = static_cast<DWORD>(std::stoul(report.value("pid")));
  return OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
}

DWORD exitCodeOf(HANDLE process) {
  // 12345 stays if the exit code cannot be read, so it cannot pass for the 0 or 7 the tests
  // expect.
  DWORD code = 12345;
  WaitForSingleObject(process, 5000);
  GetExitCodeProcess(process, &code);
  return code;
}

// exitCode stays -1 when the program has not ended within 15 seconds.
struct Closed {
  long exitCode = -1;
  DWORD tookMs = 0;
};

// Posts WM_CLOSE and measures how long the program takes to end.
Closed closeTimed(harness::Process& p) {
  // The clock starts just before the post, so tookMs covers the whole shutdown, including any wait
  // for the helper.
  HWND w = harness::findWindow(kOverlayClass, p.pid());
  const ULONGLONG start = GetTickCount64();
  PostMessageW(w, WM_CLOSE, 0, 0);
  auto code = p.waitExit(15000);
  return {code ? static_cast<long>(*code) : -1, static_cast<DWORD>(GetTickCount64() - start)};
}

}  // namespace

TEST(HelperLink, TheHelperGetsItsCommandLineFolderAndBlockAndFollowsFocusAndIsTerminatedAtExit) {
  ProgramFolder folder(Helper::Present);
  ASSERT_TRUE(folder.copied());
  HalcyraRun run;
  run.skipFirstRunNotice();
  HelperReport report;
  auto p = startFrom(folder, run, report, L"linger");
  HWND overlay = run.waitForOverlay(p);
  ASSERT_TRUE(overlay);
  ASSERT_TRUE(report.waitFor("ready", 15000)) << "the helper did not start";
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "SMART UI Automation helper launched", 5000));
  const auto texts = harness::logTexts(run.logPath());
  // Only log texts that begin with "SMART" are kept, and the check expects exactly these three, in
  // this order.
  const std::vector<std::string> smart = [&] {
    std::vector<std::string> out;
    for (const auto& t : texts) {
      if (t.rfind("SMART", 0) == 0) out.push_back(t);
    }
    return out;
  }();
  EXPECT_EQ(smart, (std::vector<std::string>{"SMART shared memory ready", "SMART prebuilt helper ready",
                                             "SMART UI Automation helper launched"}));

  const std::wstring helperPath = folder.helper();
  // Expected command line: the quoted helper path, a space, then the program's own pid.
  EXPECT_TRUE(sameText(harness::widen(report.value("cmdline")),
                       L"\"" + helperPath + L"\" " + std::to_wstring(p.pid())))
      << report.value("cmdline");
  // The program chose the helper's folder itself, since startFrom starts it from the tests folder.
  EXPECT_TRUE(sameText(harness::widen(report.value("cwd")), folder.path())) << report.value("cwd");
  EXPECT_EQ(report.value("magic"), "0x48435334 version=4");
  HANDLE helper = openHelper(report);
  ASSERT_TRUE(helper);

  ASSERT_TRUE(report.waitFor("active=0", 3000));
  toggleFocus(overlay);
  ASSERT_TRUE(report.waitFor("active=1", 3000)) << "focus on did not reach the helper";
  toggleFocus(overlay);
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "FOCUS off", 3000));
  // "active=0" is already in the report, so waiting for that line would return at once; the count
  // of entries shows that the new one has arrived.
  ASSERT_TRUE(harness::waitUntil([&] { return report.actives().size() >= 3; }, 3000));
  toggleFocus(overlay);
  ASSERT_TRUE(harness::waitUntil([&] { return report.actives().size() >= 4; }, 3000));
  EXPECT_EQ(report.actives(), (std::vector<std::string>{"active=0", "active=1", "active=0", "active=1"}));

  // A helper that does not end within 700 ms of active going to 0 is
  // terminated with exit code 0.
  const Closed closed = closeTimed(p);
  EXPECT_EQ(closed.exitCode, 0);
  // 650 rather than 700 leaves room for timer slack.
  EXPECT_GE(closed.tookMs, 650u) << "the program did not wait for the helper";
  EXPECT_EQ(exitCodeOf(helper), 0u) << "the helper was not terminated";
  // The last entry must be 0, so the program cleared active before it started its wait.
  EXPECT_EQ(report.actives().back(), "active=0") << "active went to 0 before the wait";
  CloseHandle(helper);
  EXPECT_EQ(harness::countLog(run.logPath(), "=== Halcyra 1.0 stop ==="), 1);
}

TEST(HelperLink, AHelperThatEndsByItselfIsNotTerminated) {
  struct Case {
    const wchar_t* mode;
    bool focusFirst;
  };
  const Case cases[] = {{L"exit-on-close", true}, {L"exit-early", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(harness::narrow(c.mode));
    ProgramFolder folder(Helper::Present);
    ASSERT_TRUE(folder.copied());
    HalcyraRun run;
    run.skipFirstRunNotice();
    HelperReport report;
    auto p = startFrom(folder, run, report, c.mode);
    HWND overlay = run.waitForOverlay(p);
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(report.waitFor("ready", 15000));
    HANDLE helper = openHelper(report);
    ASSERT_TRUE(helper);
    if (c.focusFirst) {
      toggleFocus(overlay);
      ASSERT_TRUE(report.waitFor("active=1", 3000));
    } else {
      ASSERT_TRUE(report.waitFor("exit", 3000));
    }
    const Closed closed = closeTimed(p);
    EXPECT_EQ(closed.exitCode, 0);
    EXPECT_EQ(exitCodeOf(helper), 7u) << "the helper was terminated";
    // Under 650 ms shows that the 700 ms wait was skipped.
    EXPECT_LT(closed.tookMs, 650u) << "the program waited although the helper had ended";
    CloseHandle(helper);
  }
}

TEST(HelperLink, WithoutAUsableHelperBothFallbackLinesAppear) {
  struct Case {
    const char* what;
    int kind;  // 0 none, 1 a file of 1024 bytes, 2 a folder of that name
  };
  const Case cases[] = {{"no helper", 0}, {"1024 bytes", 1}, {"a folder", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFolder folder(Helper::Absent);
    ASSERT_TRUE(folder.copied());
    if (c.kind == 1) {
      // A 1024-byte file of 'M' has the right name but cannot run as a helper.
      ASSERT_TRUE(harness::writeFile(folder.helper(), std::string(1024, 'M')));
    }
    if (c.kind == 2) {
      ASSERT_TRUE(CreateDirectoryW(folder.helper().c_str(), nullptr));
    }
    HalcyraRun run;
    run.skipFirstRunNotice();
    HelperReport report;
    auto p = startFrom(folder, run, report, L"linger");
    ASSERT_TRUE(run.waitForOverlay(p));
    ASSERT_TRUE(harness::waitForLog(run.logPath(), kUnavailable, 10000));
    const auto texts = harness::logTexts(run.logPath());
    // A text that is absent gets index texts.size(), so if both lines are missing the +1 check
    // still fails.
    const auto at = [&](const char* t) { return std::find(texts.begin(), texts.end(), t) - texts.begin(); };
    EXPECT_EQ(at(kMissing) + 1, at(kUnavailable));
    // The shared memory is made even when no helper can use it.
    EXPECT_EQ(harness::countLog(run.logPath(), "SMART shared memory ready"), 1);
    EXPECT_FALSE(harness::logContains(run.logPath(), "SMART prebuilt helper ready"));
    EXPECT_EQ(run.closeAndWait(p), 0);
  }
}

TEST(HelperLink, SafeModeMakesNoBlockAndStartsNoHelper) {
  ProgramFolder folder(Helper::Present);
  ASSERT_TRUE(folder.copied());
  HalcyraRun run;
  run.skipFirstRunNotice();
  HelperReport report;
  // No HALCYRA_HELPER_MODE is set, and the report file should stay empty.
  auto p = harness::launch(folder.exe(), L"/safe",
                           {{L"LOCALAPPDATA", run.localAppData()}, {L"HALCYRA_HELPER_REPORT", report.path()}});
  ASSERT_TRUE(run.waitForOverlay(p));
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "SAFE MODE active", 5000));
  // Gives a helper time to start and write its report before the absence checks.
  Sleep(500);
  EXPECT_EQ(run.closeAndWait(p), 0);
  // No text may begin with "SMART".
  for (const auto& t : harness::logTexts(run.logPath())) EXPECT_NE(t.rfind("SMART", 0), 0u) << t;
  EXPECT_TRUE(report.lines().empty()) << "the helper was started";
}

TEST(HelperLink, FocusSwitchedOnWhileTheFirstRunNoticeIsOpenReachesTheHelper) {
  ProgramFolder folder(Helper::Present);
  ASSERT_TRUE(folder.copied());
  HalcyraRun run;  // no INI: the notice is shown
  HelperReport report;
  auto p = startFrom(folder, run, report, L"linger");
  // Without skipFirstRunNotice the notice box opens, and the overlay already exists while it is
  // shown.
  auto box = harness::waitForMessageBox(p.pid(), kFirstRunCaption, 15000);
  ASSERT_TRUE(box);
  HWND overlay = run.waitForOverlay(p);
  ASSERT_TRUE(overlay);
  // The notice's own message loop serves the hotkey.
  toggleFocus(overlay);
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "FOCUS on", 5000));
  // The block is only made once the notice is answered.
  EXPECT_FALSE(harness::logContains(run.logPath(), "SMART shared memory ready"));
  harness::pressButton(*box, IDOK);
  ASSERT_TRUE(report.waitFor("ready", 15000));
  ASSERT_TRUE(harness::waitUntil([&] { return !report.actives().empty(); }, 3000));
  // The first value the new block reports must already be 1, carried over from focus switched on
  // before the block existed.
  EXPECT_EQ(report.actives().front(), "active=1") << "the fresh block lost the focus state";
  EXPECT_EQ(closeTimed(p).exitCode, 0);
}

// Exit chosen from the tray while the notice's own message loop runs: the
// window is gone once the box returns, so start-up must end there.
TEST(HelperLink, ExitChosenWhileTheFirstRunNoticeIsOpenEndsTheProgramThere) {
  ProgramFolder folder(Helper::Present);
  ASSERT_TRUE(folder.copied());
  HalcyraRun run;  // no INI: the notice is shown
  HelperReport report;
  auto p = startFrom(folder, run, report, L"linger");
  ASSERT_TRUE(harness::waitForMessageBox(p.pid(), kFirstRunCaption, 15000));
  HWND overlay = run.waitForOverlay(p);
  ASSERT_TRUE(overlay);
  PostMessageW(overlay, WM_COMMAND, 2003, 0);  // the tray menu's Exit
  const auto code = p.waitExit(15000);
  ASSERT_TRUE(code) << "the program did not end";
  EXPECT_EQ(*code, 0u);

  const auto texts = harness::logTexts(run.logPath());
  ASSERT_FALSE(texts.empty());
  // Nothing may be logged after the stop banner.
  EXPECT_EQ(texts.back(), "=== Halcyra 1.0 stop ===") << "start-up went on after the stop banner";
  EXPECT_FALSE(harness::logContains(run.logPath(), "FIRST RUN privacy notice acknowledged"));
  EXPECT_FALSE(harness::logContains(run.logPath(), "SMART shared memory ready"));
  // A helper would have reported itself within moments of its start.
  Sleep(1500);
  EXPECT_TRUE(report.lines().empty()) << "a helper was started and outlives the program";
  const auto ini = harness::readFile(run.iniPath());
  // Either no settings file was written, or it lacks FirstRunNotice=1.
  EXPECT_TRUE(!ini || ini->find("FirstRunNotice=1") == std::string::npos) << "an unanswered notice was recorded";
}

namespace {

// The counters are globals because the window procedure is a plain function; the pumpUntil lambdas
// read them without captures.
int buttonDowns = 0;
int buttonUps = 0;

LRESULT CALLBACK targetProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_LBUTTONDOWN) ++buttonDowns;
  if (m == WM_LBUTTONUP) ++buttonUps;
  return DefWindowProcW(w, m, wp, lp);
}

// The click lands wherever the cursor was placed.
void clickAt(int x, int y) {
  SetCursorPos(x, y);
  harness::leftClick();
}

}  // namespace

TEST(ClickMemoryUnderWine, AClickWithFocusOnLeavesAPointAndStillReachesTheWindowBelow) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = targetProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"HalcyraClickTarget";
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  RegisterClassW(&wc);
  // A topmost popup covering x 300 to 700 and y 300 to 600, so all three clicks below fall inside
  // it.
  HWND target = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"target", WS_POPUP | WS_VISIBLE, 300, 300, 400,
                                300, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_TRUE(target);
  // Pumped so the window is shown before the program starts.
  harness::pumpMessages(300);

  HalcyraRun run;
  run.skipFirstRunNotice();
  auto [p, overlay] = run.startReady("SCREENSHOT hooks active");
  ASSERT_TRUE(overlay);

  const char* kClick = "CLICK residual point duration=6500 ms";
  // Focus off: the click reaches the window, and nothing is remembered.
  clickAt(500, 450);
  // The target belongs to this thread, so its messages, and the counters, only move while messages
  // are pumped.
  ASSERT_TRUE(harness::pumpUntil([] { return buttonUps >= 1; }, 5000)) << "the click did not reach the window";
  Sleep(300);
  EXPECT_FALSE(harness::logContains(run.logPath(), "CLICK"));

  toggleFocus(overlay);
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "FOCUS on", 5000));
  clickAt(510, 455);
  ASSERT_TRUE(harness::pumpUntil([] { return buttonUps >= 2; }, 5000)) << "the click did not reach the window";
  EXPECT_TRUE(harness::waitForLog(run.logPath(), kClick, 5000));
  // Two downs show both clicks arrived in full, including the one made with focus on.
  EXPECT_EQ(buttonDowns, 2);

  toggleFocus(overlay);
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "FOCUS off", 5000));
  clickAt(650, 500);
  ASSERT_TRUE(harness::pumpUntil([] { return buttonUps >= 3; }, 5000));
  Sleep(300);
  // Still one line: the third click, made with focus off, left no point.
  EXPECT_EQ(harness::countLog(run.logPath(), kClick), 1);
  EXPECT_EQ(run.closeAndWait(p), 0);
  DestroyWindow(target);
}

TEST(ClickMemoryUnderWine, MouseMotionDoesNotSpeedTheTimerWhileNoPipelineStands) {
  HalcyraRun run;
  run.skipFirstRunNotice();
  auto [p, overlay] = run.startReady("SCREENSHOT hooks active");
  ASSERT_TRUE(overlay);
  TimerProbe probe;
  ASSERT_TRUE(probe.attach(overlay));
  toggleFocus(overlay);
  // Under Wine no pipeline can be built: the tick waits with a 180 ms timer.
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "GPU unavailable; waiting to retry count=1", 5000));
  // Lets the waiting timer settle before counting starts.
  Sleep(400);
  const LONG first = probe.count();
  // 100 moves about 15 ms apart, so roughly 1.5 seconds of motion. x alternates between 400 and
  // 450, and y cycles through 400, 420 and 440, so each step is a real move.
  for (int i = 0; i < 100; ++i) {
    harness::moveMouse(400 + (i % 2) * 50, 400 + (i % 3) * 20);
    Sleep(15);
  }
  // At 180 ms a tick, 1.5 seconds should give about eight ticks; more than three proves the timer
  // was seen.
  ASSERT_GT(probe.count() - first, 3) << "the probe saw no frame timer";
  // Any gap of 100 ms or less would mean the motion triggered an earlier tick.
  EXPECT_GT(probe.shortestGapSince(first), 100u) << "mouse motion shortened the timer without a pipeline";
  EXPECT_EQ(run.closeAndWait(p), 0);
}
