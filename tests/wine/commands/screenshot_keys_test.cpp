// The screenshot keys under Wine: PrintScreen, Win+Shift+S and Esc typed with
// SendInput reach the program's keyboard hook and still reach other
// programs. No effect is rendered under Wine, so a trigger is only logged.
#include <gtest/gtest.h>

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

// Types the chord and gives the hooks, called through this thread's
// messages, the time to see it.
void chord(const std::vector<WORD>& keys) {
  harness::typeChord(keys);
  harness::pumpMessages(200);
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
  auto [p, overlay] = run.startReady("LID notification");
  ASSERT_TRUE(overlay);
  ASSERT_TRUE(harness::logContains(run.logPath(), "SCREENSHOT hooks active for PrintScreen / Win+Shift+S"));

  auto observed = [&](int n) {
    return harness::pumpUntil([&] { return harness::countLog(run.logPath(), kObserved) == n; }, 3000);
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
  harness::pumpMessages(400);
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
