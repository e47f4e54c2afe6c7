// The real Halcyra.exe under Wine: start-up, settings, the log, the first-run
// notice, safe mode, the single instance and the overlay window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "halcyra_run.h"

using harness::logTexts;

namespace {

// The exact line a fresh folder logs second, after the start banner: every setting at its default,
// compared whole so that any changed default or format shows.
const char* kDefaultsLine =
    "Settings loaded: residual=3800 attention=on threshold=1000 baseResidual=10000 sleep=on delay=8000 "
    "static=1400 sleepRadius=10.0 sleepRange=300.0 sleepBlur=7.00 normalRange=1080.0 normalBlur=6.55 "
    "windowInner=4.25 windowOuter=6.72 edge=92.0 preset=0 deep=on deepDelay=15000 deepFade=25000 "
    "wake=18000 darkness=0.94 fog=0.22 reveal=65.0/0.42 scrub=on radius=110.0 gain=0.14 hold=22000 "
    "strength=0.92";

// The last line of start-up, in safe mode too.
const char* kStartedUp = "INPUT pass-through";

// Returns the first log text that begins with "Settings loaded: ", or an empty string when there
// is none.
std::string settingsLine(const std::wstring& log) {
  for (const auto& t : logTexts(log)) {
    // rfind with position 0 can only match at the start, so this is a prefix test.
    if (t.rfind("Settings loaded: ", 0) == 0) return t;
  }
  return {};
}

}  // namespace

// The notice blocks start-up, so the box is waited for (up to 15 s) and answered before the log
// and the settings file are checked.
TEST(Startup, FreshFolderShowsTheNoticeOnceLogsDefaultsAndEndsCleanly) {
  HalcyraRun run;
  auto p = run.start();
  ASSERT_TRUE(p.valid());
  auto box = harness::waitForMessageBox(p.pid(), kFirstRunCaption, 15000);
  ASSERT_TRUE(box) << "first-run notice not shown";
  EXPECT_EQ(box->text, FirstRunNoticeText);
  // While the notice is open the program has not acknowledged it yet.
  EXPECT_FALSE(harness::logContains(run.logPath(), "FIRST RUN"));
  harness::pressButton(*box, IDOK);
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "FIRST RUN privacy notice acknowledged", 10000));
  auto ini = harness::readFile(run.iniPath());
  ASSERT_TRUE(ini);
  // Pressing OK must both log the acknowledgement and store the flag; the second start below
  // depends on the stored flag.
  EXPECT_NE(ini->find("FirstRunNotice=1"), std::string::npos) << *ini;

  EXPECT_EQ(run.closeAndWait(p), 0);
  auto texts = logTexts(run.logPath());
  // At least the start banner, the settings line, the pass-through line and the stop banner.
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts[0], "=== Halcyra 1.0 start ===");
  EXPECT_EQ(texts[1], kDefaultsLine);
  EXPECT_EQ(texts.back(), "=== Halcyra 1.0 stop ===");
  EXPECT_EQ(harness::countLog(run.logPath(), "INPUT pass-through: WS_EX_LAYERED + WS_EX_TRANSPARENT"), 1);
  // Every line carries the "[hh:mm:ss.mmm] " prefix and ends with CR LF.
  auto raw = harness::readFile(run.logPath());
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->substr(raw->size() - 2), "\r\n");
  for (const auto& line : harness::readLines(run.logPath())) {
    // 15 is the prefix length: '[' at 0, colons at 3 and 6, '.' at 9, ']' at 13 and a space at 14.
    ASSERT_GE(line.size(), 15u);
    EXPECT_TRUE(line[0] == '[' && line[3] == ':' && line[6] == ':' && line[9] == '.' && line[13] == ']') << line;
  }

  // The second start skips the notice.
  auto [again, overlay] = run.startReady(kStartedUp);
  ASSERT_TRUE(overlay);
  // A missing box can only be shown by waiting a while first; the 300 ms give the program time to
  // put one up.
  Sleep(300);
  EXPECT_FALSE(harness::findMessageBox(again.pid(), kFirstRunCaption));
  EXPECT_EQ(run.closeAndWait(again), 0);
  // The log is shared by both runs, so one acknowledgement and two stop banners mean the second
  // run asked nothing and still ended cleanly.
  EXPECT_EQ(harness::countLog(run.logPath(), "FIRST RUN privacy notice acknowledged"), 1);
  EXPECT_EQ(harness::countLog(run.logPath(), "=== Halcyra 1.0 stop ==="), 2);
}

// The flag is tested for non-zero, not for 1: 5 also counts as acknowledged.
TEST(Startup, AnyNonZeroFirstRunFlagSkipsTheNotice) {
  HalcyraRun run;
  run.writeIni("[General]\r\nFirstRunNotice=5\r\n");
  auto [p, overlay] = run.startReady(kStartedUp);
  ASSERT_TRUE(overlay);
  Sleep(300);
  EXPECT_FALSE(harness::findMessageBox(p.pid(), kFirstRunCaption));
  EXPECT_EQ(run.closeAndWait(p), 0);
  EXPECT_FALSE(harness::logContains(run.logPath(), "FIRST RUN"));
}

// Each crafted value maps to its expected field: Preset=7 becomes preset=3, DarknessX1000=1500
// becomes darkness=1.00, GainX1000=0 becomes gain=0.01, WindowEdgeFeatherPx=-3 becomes edge=400.0,
// and the padded NormalRangePx still reads as 2500.0.
TEST(Startup, CraftedSettingsAreClampedByTheRealProfileReader) {
  HalcyraRun run;
  run.writeIni(
      "[General]\r\nFirstRunNotice=1\r\n"
      "[Focus]\r\nResidualMs=-5\r\nDwellEnabled=-1\r\nDwellThresholdMs=abc\r\nDwellResidualMs=999999\r\n"
      "SleepEnabled=0\r\nSleepDelayMs=100\r\n"
      "[Effect]\r\nSleepMaxBlurX100=2000\r\nNormalRangePx=  2500  \r\nWindowEdgeFeatherPx=-3\r\n"
      "[Atmosphere]\r\nPreset=7\r\nDarknessX1000=1500\r\nFogX1000=-1\r\nRevealStrengthX1000=12abc\r\n"
      "[Scrub]\r\nEnabled=0\r\nGainX1000=0\r\n");
  auto p = run.start();
  ASSERT_TRUE(run.waitForOverlay(p));
  EXPECT_EQ(run.closeAndWait(p), 0);
  EXPECT_EQ(settingsLine(run.logPath()),
            "Settings loaded: residual=10000 attention=on threshold=300 baseResidual=60000 sleep=off delay=3000 "
            "static=1400 sleepRadius=10.0 sleepRange=300.0 sleepBlur=9.50 normalRange=2500.0 normalBlur=6.55 "
            "windowInner=4.25 windowOuter=6.72 edge=400.0 preset=3 deep=on deepDelay=15000 deepFade=25000 "
            "wake=18000 darkness=1.00 fog=1.00 reveal=65.0/0.01 scrub=off radius=110.0 gain=0.01 hold=22000 "
            "strength=0.92");
  // Loading never rewrites the file.
  auto ini = harness::readFile(run.iniPath());
  ASSERT_TRUE(ini);
  // The out-of-range text is still in the file after a full run.
  EXPECT_NE(ini->find("ResidualMs=-5"), std::string::npos);
}

TEST(Startup, BinaryJunkInTheSettingsFileIsTolerated) {
  HalcyraRun run;
  std::string junk = "[General]\r\nFirstRunNotice=1\r\n";
  // 4096 bytes from (i * 7919 + 13) & 0xFF, a fixed pattern that covers every byte value.
  for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>((i * 7919 + 13) & 0xFF));
  junk += "\r\n[Focus]\r\nResidualMs=\x01\x02\xff\r\n[Effect\r\n=\r\n\0\0\0";
  run.writeIni(junk);
  auto p = run.start();
  ASSERT_TRUE(run.waitForOverlay(p)) << "the program did not come up";
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "Settings loaded: ", 10000));
  // Whatever the reader made of the junk, every value is within its range.
  std::string line = settingsLine(run.logPath());
  // Only the presence of the field is checked; the values depend on how the reader splits the
  // junk.
  EXPECT_NE(line.find("preset="), std::string::npos);
  EXPECT_EQ(run.closeAndWait(p), 0);
  EXPECT_TRUE(harness::logContains(run.logPath(), "=== Halcyra 1.0 stop ==="));
}

TEST(Startup, SafeModeFromEitherSwitch) {
  // The last form puts the switch after another word, so the switch is found anywhere in the
  // command line, not only first.
  for (const wchar_t* arg : {L"--safe", L"/safe", L"x /safemode"}) {
    HalcyraRun run;
    run.skipFirstRunNotice();
    auto [p, overlay] = run.startReady(kStartedUp, arg);
    ASSERT_TRUE(overlay);
    auto texts = logTexts(run.logPath());
    ASSERT_GE(texts.size(), 3u);
    // Third text, right after the start banner and the settings line.
    EXPECT_EQ(texts[2], "SAFE MODE active: overlay/capture disabled; tray/settings only");
    // Nothing of the normal set-up: no capture exclusion, hooks, hotkeys or lid notification.
    EXPECT_FALSE(harness::logContains(run.logPath(), "WDA_EXCLUDEFROMCAPTURE"));
    EXPECT_FALSE(harness::logContains(run.logPath(), "SCREENSHOT hooks"));
    EXPECT_FALSE(harness::logContains(run.logPath(), "HOTKEY"));
    EXPECT_FALSE(harness::logContains(run.logPath(), "LID notification"));
    // No shared memory with the helper.
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, L"Local\\HalcyraSemantic_v4");
    EXPECT_EQ(mapping, nullptr);
    // Closed only if a failing run opened it, so no handle is carried into the next loop pass.
    if (mapping) CloseHandle(mapping);
    EXPECT_EQ(run.closeAndWait(p), 0);
  }
}

TEST(Startup, NormalModeSetsUpInputAndLogsEachStep) {
  HalcyraRun run;
  run.skipFirstRunNotice();
  auto [p, overlay] = run.startReady(kStartedUp, L"/SAFE");  // case-sensitive: not safe mode
  ASSERT_TRUE(overlay);
  EXPECT_FALSE(harness::logContains(run.logPath(), "SAFE MODE"));
  // WM_CREATE's set-up, in its order, before wWinMain's own line. The test
  // prefixes report a supported Windows, so capture exclusion is asked for;
  // Wine has none, so that step logs its failure with the error code.
  auto texts = logTexts(run.logPath());
  ASSERT_GE(texts.size(), 7u);
  // Only the prefix is compared, since the error code comes from Wine.
  EXPECT_EQ(texts[2].rfind("WDA_EXCLUDEFROMCAPTURE failed err=", 0), 0u) << texts[2];
  EXPECT_EQ(texts[3], "SCREENSHOT hooks active for PrintScreen / Win+Shift+S");
  // Either hotkey outcome is accepted; the test only fixes the position of the line.
  EXPECT_TRUE(texts[4] == "HOTKEY Alt+Space registered" || texts[4] == "HOTKEY fallback Ctrl+Alt+F") << texts[4];
  EXPECT_TRUE(texts[5] == "LID notification registered" || texts[5] == "LID notification registration failed")
      << texts[5];
  EXPECT_EQ(texts[6], "INPUT pass-through: WS_EX_LAYERED + WS_EX_TRANSPARENT");
  EXPECT_EQ(run.closeAndWait(p), 0);
}

TEST(Startup, SecondInstanceLogsItsTwoLinesAndExitsZero) {
  HalcyraRun run;
  run.skipFirstRunNotice();
  auto [first, w] = run.startReady(kStartedUp);
  ASSERT_TRUE(w);
  auto second = run.start();
  // The second instance must exit on its own, with code 0, within 15 s, while the first keeps
  // running.
  auto code = second.waitExit(15000);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0u);
  EXPECT_TRUE(first.running());
  EXPECT_EQ(harness::countLog(run.logPath(), "=== Halcyra 1.0 start ==="), 2);
  int loaded = 0;
  // Two settings lines: the second instance loads settings before it finds the first and leaves.
  for (const auto& t : logTexts(run.logPath())) loaded += t.rfind("Settings loaded: ", 0) == 0;
  EXPECT_EQ(loaded, 2);
  // Only one window of the class exists: the second never created one.
  EXPECT_EQ(harness::findWindow(kOverlayClass, second.pid()), nullptr);
  EXPECT_EQ(run.closeAndWait(first), 0);
}

TEST(Startup, LogAbove2MiBIsRotatedAndExactly2MiBIsNot) {
  struct Case {
    size_t size;
    bool rotated;
  } cases[] = {{2097153, true}, {2097152, false}};
  for (const auto& c : cases) {
    HalcyraRun run;
    run.skipFirstRunNotice();
    std::string old(c.size, 'x');
    ASSERT_TRUE(harness::writeFile(run.logPath(), old));
    ASSERT_TRUE(harness::writeFile(run.logPath() + L".1", "older"));
    auto p = run.start();
    ASSERT_TRUE(run.waitForOverlay(p));
    EXPECT_EQ(run.closeAndWait(p), 0);
    if (c.rotated) {
      // Rotation moves the old log to ".1", replacing "older", so ".1" has exactly the old size.
      EXPECT_EQ(harness::fileSize(run.logPath() + L".1"), c.size);
      auto texts = logTexts(run.logPath());
      ASSERT_FALSE(texts.empty());
      EXPECT_EQ(texts[0], "=== Halcyra 1.0 start ===");
    } else {
      EXPECT_EQ(harness::readFile(run.logPath() + L".1"), std::string("older"));
      auto raw = harness::readFile(run.logPath());
      ASSERT_TRUE(raw);
      EXPECT_EQ(raw->substr(0, c.size), old);
      // Without rotation the new lines are appended after the old bytes, not written over them.
      EXPECT_NE(raw->find("=== Halcyra 1.0 start ===", c.size), std::string::npos);
    }
  }
}

TEST(OverlayWindow, IsAHiddenClickThroughToolPopup) {
  HalcyraRun run;
  run.skipFirstRunNotice();
  auto [p, w] = run.startReady(kStartedUp);
  ASSERT_TRUE(w);
  LONG_PTR ex = GetWindowLongPtrW(w, GWL_EXSTYLE);
  for (LONG_PTR flag : std::vector<LONG_PTR>{WS_EX_NOACTIVATE, WS_EX_LAYERED, WS_EX_TOOLWINDOW, WS_EX_TRANSPARENT,
                                            WS_EX_TOPMOST}) {
    EXPECT_TRUE(ex & flag) << std::hex << flag;
  }
  EXPECT_TRUE(GetWindowLongPtrW(w, GWL_STYLE) & WS_POPUP);
  wchar_t title[64] = {};
  GetWindowTextW(w, title, 64);
  EXPECT_STREQ(title, L"Halcyra GPU");
  EXPECT_FALSE(IsWindowVisible(w));
  // Hit tests report HTTRANSPARENT, so mouse input passes to the windows below.
  EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(10, 10)), HTTRANSPARENT);
  EXPECT_EQ(SendMessageW(w, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
  // An unknown power event code still gets TRUE.
  EXPECT_EQ(SendMessageW(w, WM_POWERBROADCAST, 0x1234, 0), TRUE);
  // The end message outside screenshot mode changes nothing.
  EXPECT_EQ(SendMessageW(w, 0x804F, 0, 0), 0);
  EXPECT_TRUE(p.running());
  EXPECT_EQ(run.closeAndWait(p), 0);
}

TEST(Robustness, LogThatCannotBeOpenedLosesOnlyItsLines) {
  HalcyraRun run;
  run.skipFirstRunNotice();
  ASSERT_TRUE(harness::writeFile(run.logPath(), ""));
  // Share mode 0 keeps the program from opening the log until the handle is closed.
  HANDLE held = CreateFileW(run.logPath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  auto p = run.start();
  HWND w = run.waitForOverlay(p);
  ASSERT_TRUE(w);
  // Half a second with the log held, so start-up's lines are all lost; the stop banner, written
  // after the release, must still arrive.
  Sleep(500);
  CloseHandle(held);
  EXPECT_EQ(run.closeAndWait(p), 0);
  auto texts = logTexts(run.logPath());
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "=== Halcyra 1.0 stop ===");
  // No start banner means the lines written while the log was held were dropped, not kept and
  // written later.
  EXPECT_EQ(harness::countLog(run.logPath(), "=== Halcyra 1.0 start ==="), 0);
}

TEST(Robustness, DataFolderThatIsAFileIsTolerated) {
  HalcyraRun run;
  // A file sits where the data folder would be, so neither a folder nor a settings file can be
  // made there.
  ASSERT_TRUE(harness::writeFile(run.dataDir(), "not a folder"));
  auto p = run.start();
  // No settings file can be stored, so the notice comes at every start.
  auto box = harness::waitForMessageBox(p.pid(), kFirstRunCaption, 15000);
  ASSERT_TRUE(box);
  harness::pressButton(*box, IDOK);
  EXPECT_EQ(run.closeAndWait(p), 0);
  // The program must leave the blocking file as it was.
  EXPECT_EQ(harness::readFile(run.dataDir()), std::string("not a folder"));
}

TEST(Robustness, EmptyLocalAppDataMeansNoFilesAtAll) {
  harness::TempDir cwd(L"cwd");
  HalcyraRun run;
  // Launched directly with an empty LOCALAPPDATA and a fresh working folder; run only supplies
  // closeAndWait.
  auto p = harness::launch(harness::programPath(L"Halcyra.exe"), L"", {{L"LOCALAPPDATA", L""}}, cwd.path());
  ASSERT_TRUE(p.valid());
  auto box = harness::waitForMessageBox(p.pid(), kFirstRunCaption, 15000);
  ASSERT_TRUE(box);
  harness::pressButton(*box, IDOK);
  EXPECT_EQ(run.closeAndWait(p), 0);
  // Nothing was created next to the program's working folder either.
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((cwd.path() + L"\\*").c_str(), &fd);
  int entries = 0;
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring n = fd.cFileName;
      // "." and ".." are always listed, so only other names count as created files.
      if (n != L"." && n != L"..") ++entries;
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  EXPECT_EQ(entries, 0);
}
