// The real Halcyra.exe on Windows 10 1809, in a prefix that reports build
// 17763 (oldwindows-prefix.sh). There WDA_EXCLUDEFROMCAPTURE succeeds but
// acts as WDA_MONITOR, so the overlay would be captured black: the program
// must not ask for it, and must keep the overlay off while the rest works.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_shell.h"
#include "app/windows_build_win.h"
#include "halcyra_run.h"

TEST(OldWindows, TheOverlayStaysOffWithoutAskingForCaptureExclusionAndTheTrayStillWorks) {
  ASSERT_EQ(readWindowsBuild(), 17763u) << "this prefix must report Windows 10 1809 (oldwindows-prefix.sh)";

  HalcyraRun run;
  run.skipFirstRunNotice();
  auto [p, overlay] = run.startReady("INPUT pass-through");
  ASSERT_TRUE(overlay);
  auto texts = harness::logTexts(run.logPath());
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts[2], "WDA_EXCLUDEFROMCAPTURE needs Windows 10 2004 (build 19041); this is build 17763");
  // Never asked: Wine would have refused, and its error would be logged.
  EXPECT_FALSE(harness::logContains(run.logPath(), "WDA_EXCLUDEFROMCAPTURE failed err="));
  EXPECT_FALSE(harness::logContains(run.logPath(), "WDA_EXCLUDEFROMCAPTURE active"));
  // The rest of the set-up goes on as on a supported system.
  EXPECT_EQ(texts[3], "SCREENSHOT hooks active for PrintScreen / Win+Shift+S");

  // Focus on: the pipeline refuses with its usual line and the overlay stays hidden.
  PostMessageW(overlay, WM_HOTKEY, HotkeyToggleFocus, 0);
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "FOCUS on", 5000));
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "GPU init refused: WDA_EXCLUDEFROMCAPTURE not active", 5000));
  EXPECT_FALSE(IsWindowVisible(overlay));

  // The tray menu opens the effect settings window, chosen with the mouse.
  harness::moveMouse(500, 900);
  Sleep(200);
  PostMessageW(overlay, TrayCallbackMessage, TrayIconId, WM_RBUTTONUP);
  HWND menu = harness::waitForWindow(L"#32768", p.pid(), 5000);
  ASSERT_TRUE(menu) << "the tray menu did not open";
  ASSERT_TRUE(harness::waitUntil([&] { return IsWindowVisible(menu) != FALSE; }, 5000));
  Sleep(300);
  RECT r;
  GetWindowRect(menu, &r);
  // Eight rows of text and a separator about half a row high; the effect
  // settings item is the fifth row.
  const double row = (r.bottom - r.top - 6) / 8.5;
  const int x = (r.left + r.right) / 2;
  harness::moveMouse(x, static_cast<int>(r.top + 3 + row * 4.5));
  Sleep(200);
  harness::leftClick();
  EXPECT_TRUE(harness::waitForWindow(L"HalcyraSettingsWindow", p.pid(), 5000)) << "no settings window opened";

  EXPECT_EQ(run.closeAndWait(p), 0);
  EXPECT_EQ(harness::countLog(run.logPath(), "WDA_EXCLUDEFROMCAPTURE needs Windows 10 2004 (build 19041); this is build 17763"), 1);
}
