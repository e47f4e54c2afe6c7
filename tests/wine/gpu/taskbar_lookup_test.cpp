// The taskbar lookup the program links, against the tray window that Wine's
// shell keeps for the whole session.
#include <gtest/gtest.h>

#include <windows.h>

#include "gpu/taskbar_win.h"

namespace {

TEST(GpuPipelineTaskbarLookup, FindsTheShellsTrayWindow) {
  const HWND taskbar = platformFindTaskbar();
  ASSERT_NE(taskbar, nullptr) << "Wine's shell (explorer.exe) keeps a tray window; none was found";
  wchar_t name[64] = {};
  ASSERT_GT(GetClassNameW(taskbar, name, 64), 0);
  EXPECT_STREQ(name, L"Shell_TrayWnd");
  DWORD owner = 0;
  GetWindowThreadProcessId(taskbar, &owner);
  EXPECT_NE(owner, GetCurrentProcessId()) << "the shell's window, not one of ours";
}

}  // namespace
