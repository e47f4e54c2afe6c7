// Screenshot mode's glue under Wine: the real keyboard hook and the real
// begin and end of the mode, driven by keys typed with SendInput. Wine's
// SetWindowDisplayAffinity always fails, so a stand-in of this test takes
// its place; it does what the system's does for a window of its own thread:
// records the affinity, or refuses with an error code the test chooses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_shell.h"
#include "app/frame_tick.h"
#include "base/log.h"
#include "app/overlay_window_win.h"
#include "app/screenshot_win.h"
#include "app/screenshot.h"
#include "gpu/compositor.h"
#include "harness.h"

namespace {

std::vector<std::string> logLines;
std::vector<uint32_t> timerCalls;

struct AffinityStandIn {
  std::vector<DWORD> calls;
  DWORD refuseWith = 0;  // 0: succeed
} affinity;

BOOL WINAPI setAffinityStandIn(HWND, DWORD value) {
  affinity.calls.push_back(value);
  if (affinity.refuseWith != 0) {
    SetLastError(affinity.refuseWith);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// The glue's calls to SetWindowDisplayAffinity go through this import slot,
// which the linker takes from here before user32's import library.
extern "C" {
BOOL(WINAPI* __imp_SetWindowDisplayAffinity)(HWND, DWORD) = setAffinityStandIn;
}

namespace {

constexpr DWORD kExclude = 0x11;

LRESULT CALLBACK windowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // What the overlay window does with the two private messages.
  if (m == ScreenshotTriggerMessage) {
    beginScreenshotMode(wp != 0);
    return 0;
  }
  if (m == ScreenshotEndMessage) {
    requestScreenshotEnd(appShell, GetTickCount64());
    return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

// Types the chord and gives the hook, called through this thread's
// messages, the time to see it.
void chord(const std::vector<WORD>& keys) {
  harness::typeChord(keys);
  harness::pumpMessages(250);
}

int count(const std::string& line) {
  int n = 0;
  for (const std::string& l : logLines) n += l == line ? 1 : 0;
  return n;
}

class ScreenshotGlue : public ::testing::Test {
 protected:
  void SetUp() override {
    logLines.clear();
    timerCalls.clear();
    affinity = AffinityStandIn{};
    setLogSink([](const char* text) { logLines.emplace_back(text); });
    TickPlatform p;
    p.setTimer = [](void*, uint32_t ms) { timerCalls.push_back(ms); };
    setTickPlatform(p);

    WNDCLASSW wc = {};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"HalcyraScreenshotGlueTest";
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                              nullptr);
    ASSERT_TRUE(window_);
    appShell = AppShell{};
    appShell.overlayWindow = window_;
    appShell.excludedFromCapture = true;
    appShell.timerIntervalMs = 7;
    gpuPipeline = GpuPipeline{};
    appShell.keyboardHook = SetWindowsHookExW(WH_KEYBOARD_LL, keyboardHookProc, GetModuleHandleW(nullptr), 0);
    ASSERT_TRUE(appShell.keyboardHook);
  }
  void TearDown() override {
    UnhookWindowsHookEx(static_cast<HHOOK>(appShell.keyboardHook));
    DestroyWindow(window_);
    setLogSink(nullptr);
  }
  void showFrame() {
    appShell.overlayVisible = true;
    gpuPipeline.gpuReady = true;
    gpuPipeline.frameReady = true;
  }
  HWND window_ = nullptr;
};

TEST_F(ScreenshotGlue, KeysWithoutARenderedFrameOnlyLog) {
  chord({VK_SNAPSHOT});
  chord({VK_LWIN, VK_SHIFT, 'S'});
  appShell.overlayVisible = true;  // a frame is still missing
  gpuPipeline.gpuReady = true;
  chord({VK_SNAPSHOT});
  EXPECT_EQ(count("SCREENSHOT trigger observed; no active rendered effect to freeze"), 3);
  EXPECT_TRUE(affinity.calls.empty());
  EXPECT_FALSE(appShell.screenshotMode);
  EXPECT_TRUE(timerCalls.empty());
}

TEST_F(ScreenshotGlue, PrintScreenFreezesWinShiftSLengthensEscEndsSoon) {
  showFrame();
  ULONGLONG before = GetTickCount64();
  chord({VK_SNAPSHOT});
  ASSERT_TRUE(appShell.screenshotMode);
  EXPECT_EQ(affinity.calls, std::vector<DWORD>{WDA_NONE});
  EXPECT_FALSE(appShell.excludedFromCapture);
  EXPECT_FALSE(appShell.screenshotLong);
  EXPECT_GE(appShell.screenshotDeadline, before + 1400);
  EXPECT_LE(appShell.screenshotDeadline, GetTickCount64() + 1400);
  EXPECT_EQ(appShell.timerIntervalMs, 14u);
  EXPECT_EQ(count("SCREENSHOT mode begin: frame frozen, overlay capturable"), 1);

  before = GetTickCount64();
  chord({VK_LWIN, VK_SHIFT, 'S'});
  EXPECT_TRUE(appShell.screenshotLong);
  EXPECT_GE(appShell.screenshotDeadline, before + 30000);
  EXPECT_EQ(affinity.calls.size(), 1u) << "the affinity is set once per mode";
  EXPECT_EQ(count("SCREENSHOT mode begin: frame frozen, overlay capturable"), 1);

  before = GetTickCount64();
  chord({VK_ESCAPE});  // posted: handled from the queue
  EXPECT_GE(appShell.screenshotDeadline, before + 850);
  EXPECT_LE(appShell.screenshotDeadline, GetTickCount64() + 850);

  endScreenshotMode();
  EXPECT_EQ(affinity.calls, (std::vector<DWORD>{WDA_NONE, kExclude}));
  EXPECT_FALSE(appShell.screenshotMode);
  EXPECT_FALSE(appShell.screenshotLong);
  EXPECT_TRUE(appShell.excludedFromCapture);
  EXPECT_EQ(appShell.screenshotDeadline, 0u);
  EXPECT_EQ(count("SCREENSHOT mode end: capture exclusion restored"), 1);

  // Outside the mode Esc posts nothing and a second end does nothing.
  chord({VK_ESCAPE});
  endScreenshotMode();
  EXPECT_EQ(appShell.screenshotDeadline, 0u);
  EXPECT_EQ(affinity.calls.size(), 2u);
}

TEST_F(ScreenshotGlue, RefusedAffinityLeavesTheModeOffAndTheTimerAlone) {
  showFrame();
  affinity.refuseWith = 8;
  chord({VK_SNAPSHOT});
  EXPECT_EQ(count("SCREENSHOT mode failed WDA_NONE err=8"), 1);
  EXPECT_FALSE(appShell.screenshotMode);
  EXPECT_TRUE(appShell.excludedFromCapture);
  EXPECT_EQ(appShell.screenshotDeadline, 0u);
  EXPECT_TRUE(timerCalls.empty());
  EXPECT_EQ(appShell.timerIntervalMs, 7u);
}

TEST_F(ScreenshotGlue, AnUnrestoredExclusionStillEndsTheMode) {
  showFrame();
  gpuPipeline.lastZOrderGuardAt = 1234;
  chord({VK_SNAPSHOT});
  ASSERT_TRUE(appShell.screenshotMode);
  affinity.refuseWith = 5;
  endScreenshotMode();
  EXPECT_FALSE(appShell.screenshotMode);
  EXPECT_FALSE(appShell.excludedFromCapture);
  EXPECT_EQ(gpuPipeline.lastZOrderGuardAt, 0u);
  EXPECT_EQ(count("SCREENSHOT mode end: failed to restore exclusion"), 1);
}

TEST_F(ScreenshotGlue, TheEndAsksForTheExclusionOnlyWhereTheBuildHasIt) {
  struct Case {
    const char* what;
    uint32_t build;
    bool asked;
  } cases[] = {
      {"Windows 10 1809: its success would be a black overlay", 17763, false},
      {"Windows 10 2004", 19041, true},
      {"a build that could not be read", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    affinity = AffinityStandIn{};
    logLines.clear();
    appShell.windowsBuild = c.build;
    showFrame();
    chord({VK_SNAPSHOT});
    ASSERT_TRUE(appShell.screenshotMode);
    endScreenshotMode();
    const std::vector<DWORD> expected =
        c.asked ? std::vector<DWORD>{WDA_NONE, kExclude} : std::vector<DWORD>{WDA_NONE};
    EXPECT_EQ(affinity.calls, expected);
    EXPECT_FALSE(appShell.screenshotMode);
    EXPECT_EQ(appShell.excludedFromCapture, c.asked);
    EXPECT_EQ(count(c.asked ? "SCREENSHOT mode end: capture exclusion restored"
                            : "SCREENSHOT mode end: failed to restore exclusion"),
              1);
  }
}

}  // namespace
