// The screenshot keys under Wine: PrintScreen, Win+Shift+S and Esc typed with
// SendInput reach the program's keyboard hook and still reach the window that
// has the keyboard. No effect is rendered under Wine, so a trigger is only
// logged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halcyra_run.h"

namespace {

constexpr const char* kObserved = "SCREENSHOT trigger observed; no active rendered effect to freeze";

std::vector<UINT> keysSeen;

LRESULT CALLBACK receiverProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) keysSeen.push_back(static_cast<UINT>(wp));
  return DefWindowProcW(w, m, wp, lp);
}

// A window of this process that holds the keyboard.
HWND makeReceiver() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = receiverProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"HalcyraKeyReceiver";
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(0, wc.lpszClassName, L"receiver", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr,
                           nullptr, wc.hInstance, nullptr);
  SetForegroundWindow(w);
  SetFocus(w);
  return w;
}

void pump(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (GetTickCount64() < end) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(10);
  }
}

// Presses the keys in order and releases them in reverse.
void chord(std::vector<WORD> keys) {
  std::vector<INPUT> in;
  for (WORD k : keys) {
    INPUT i = {};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = k;
    in.push_back(i);
  }
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    INPUT i = {};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = *it;
    i.ki.dwFlags = KEYEVENTF_KEYUP;
    in.push_back(i);
  }
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
  pump(250);
}

int countKey(UINT vk) {
  int n = 0;
  for (UINT k : keysSeen) n += k == vk ? 1 : 0;
  return n;
}

}  // namespace

TEST(ScreenshotKeys, ReachTheHookAndStillReachOtherPrograms) {
  HalcyraRun run;
  run.skipFirstRunNotice();
  auto p = run.start();
  HWND overlay = run.waitForOverlay(p);
  ASSERT_TRUE(overlay);
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "LID notification", 10000));
  ASSERT_TRUE(harness::logContains(run.logPath(), "SCREENSHOT hooks active for PrintScreen / Win+Shift+S"));

  HWND receiver = makeReceiver();
  ASSERT_TRUE(receiver);
  pump(200);
  ASSERT_EQ(GetForegroundWindow(), receiver) << "the receiver must hold the keyboard";

  chord({VK_SNAPSHOT});
  ASSERT_TRUE(harness::waitUntil([&] { return harness::countLog(run.logPath(), kObserved) == 1; }, 3000))
      << "PrintScreen did not reach the hook";
  chord({VK_LWIN, VK_SHIFT, 'S'});
  ASSERT_TRUE(harness::waitUntil([&] { return harness::countLog(run.logPath(), kObserved) == 2; }, 3000))
      << "Win+Shift+S did not reach the hook";
  // Control and Alt held too do not stop it; the right Win key counts.
  chord({VK_CONTROL, VK_RWIN, VK_SHIFT, 'S'});
  chord({VK_MENU, VK_LWIN, VK_SHIFT, 'S'});
  ASSERT_TRUE(harness::waitUntil([&] { return harness::countLog(run.logPath(), kObserved) == 4; }, 3000));
  // Half the chord triggers nothing, and Esc outside the mode neither.
  chord({VK_SHIFT, 'S'});
  chord({VK_LWIN, 'S'});
  chord({VK_ESCAPE});
  pump(400);
  EXPECT_EQ(harness::countLog(run.logPath(), kObserved), 4);

  // Every key went on to the window that has the keyboard.
  EXPECT_EQ(countKey(VK_SNAPSHOT), 1);
  EXPECT_EQ(countKey('S'), 5);
  EXPECT_EQ(countKey(VK_ESCAPE), 1);
  EXPECT_EQ(countKey(VK_SHIFT), 4);

  DestroyWindow(receiver);
  EXPECT_EQ(run.closeAndWait(p), 0);
  EXPECT_FALSE(harness::logContains(run.logPath(), "SCREENSHOT mode"));
}
