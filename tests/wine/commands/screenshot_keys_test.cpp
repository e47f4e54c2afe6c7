// The screenshot keys under Wine: PrintScreen, Win+Shift+S and Esc typed with
// SendInput reach the program's keyboard hook and still reach other
// programs. No effect is rendered under Wine, so a trigger is only logged.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "halcyra_run.h"

namespace {

constexpr const char* kObserved = "SCREENSHOT trigger observed; no active rendered effect to freeze";

// Key-downs seen by this test's own low-level hook. Installed before the
// program starts, it comes after the program's hook in the chain, so it sees
// only what the program passes on.
std::vector<DWORD> keysSeen;

LRESULT CALLBACK laterHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && (wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN)) {
    keysSeen.push_back(reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam)->vkCode);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Runs this thread's messages (the hook is called through them) for ms.
void pump(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (GetTickCount64() < end) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  }
}

bool pumpUntil(const std::function<bool()>& cond, DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (GetTickCount64() < end) {
    if (cond()) return true;
    pump(20);
  }
  return cond();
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
  pump(200);
}

int countKey(DWORD vk) {
  int n = 0;
  for (DWORD k : keysSeen) n += k == vk ? 1 : 0;
  return n;
}

}  // namespace

TEST(ScreenshotKeys, ReachTheHookAndStillReachOtherPrograms) {
  HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, laterHook, GetModuleHandleW(nullptr), 0);
  ASSERT_TRUE(hook);
  HalcyraRun run;
  run.skipFirstRunNotice();
  auto p = run.start();
  HWND overlay = run.waitForOverlay(p);
  ASSERT_TRUE(overlay);
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "LID notification", 10000));
  ASSERT_TRUE(harness::logContains(run.logPath(), "SCREENSHOT hooks active for PrintScreen / Win+Shift+S"));

  auto observed = [&](int n) {
    return pumpUntil([&] { return harness::countLog(run.logPath(), kObserved) == n; }, 3000);
  };
  chord({VK_SNAPSHOT});
  ASSERT_TRUE(observed(1)) << "PrintScreen did not reach the hook";
  chord({VK_LWIN, VK_SHIFT, 'S'});
  ASSERT_TRUE(observed(2)) << "Win+Shift+S did not reach the hook";
  // Control and Alt held too do not stop it; the right Win key counts.
  chord({VK_CONTROL, VK_RWIN, VK_SHIFT, 'S'});
  chord({VK_MENU, VK_LWIN, VK_SHIFT, 'S'});
  ASSERT_TRUE(observed(4));
  // Half the chord triggers nothing, and Esc outside the mode neither.
  chord({VK_SHIFT, 'S'});
  chord({VK_LWIN, 'S'});
  chord({VK_ESCAPE});
  pump(400);
  EXPECT_EQ(harness::countLog(run.logPath(), kObserved), 4);

  // Every key went on down the chain.
  EXPECT_EQ(countKey(VK_SNAPSHOT), 1);
  EXPECT_EQ(countKey('S'), 5);
  EXPECT_EQ(countKey(VK_ESCAPE), 1);
  EXPECT_EQ(countKey(VK_LWIN) + countKey(VK_RWIN), 4);

  UnhookWindowsHookEx(hook);
  EXPECT_EQ(run.closeAndWait(p), 0);
  EXPECT_FALSE(harness::logContains(run.logPath(), "SCREENSHOT mode"));
}
