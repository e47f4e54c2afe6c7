// The tray menu of the real Halcyra.exe under Wine and Xvfb: opened by the
// tray callback, captured to PNG files (tray-menu-*.png beside this test) for
// a person to look at, and driven with the mouse as a user would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_shell.h"
#include "halcyra_run.h"
#include "png_writer.h"

namespace {

struct Popups {
  DWORD pid;
  std::vector<RECT> rects;  // in the order the system lists them
};

BOOL CALLBACK collectPopup(HWND w, LPARAM lp) {
  auto* p = reinterpret_cast<Popups*>(lp);
  wchar_t cls[32] = {};
  GetClassNameW(w, cls, 32);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == p->pid && std::wstring(cls) == L"#32768" && IsWindowVisible(w)) {
    RECT r;
    GetWindowRect(w, &r);
    p->rects.push_back(r);
  }
  return TRUE;
}

std::vector<RECT> menuWindows(DWORD pid) {
  Popups p{pid, {}};
  EnumWindows(collectPopup, reinterpret_cast<LPARAM>(&p));
  return p.rects;
}

bool waitForMenus(DWORD pid, size_t count) {
  return harness::waitUntil([&] { return menuWindows(pid).size() == count; }, 5000);
}

// The left-most menu window is the main menu; sub-menus open to its right.
RECT leftMost(const std::vector<RECT>& rects) {
  RECT best = rects.front();
  for (const RECT& r : rects) {
    if (r.left < best.left) best = r;
  }
  return best;
}
RECT rightMost(const std::vector<RECT>& rects) {
  RECT best = rects.front();
  for (const RECT& r : rects) {
    if (r.left > best.left) best = r;
  }
  return best;
}

void click(int x, int y) {
  harness::moveMouse(x, y);
  Sleep(150);
  harness::leftClick();
}

// Captures the screen rectangle around every open menu window (with a
// margin) to a PNG file beside the test; returns the pixels' distinct count.
size_t capture(const std::vector<RECT>& rects, const std::wstring& name) {
  RECT r = rects.front();
  for (const RECT& m : rects) UnionRect(&r, &r, &m);
  InflateRect(&r, 12, 12);
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY | CAPTUREBLT);
  std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + w * h);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  const std::wstring path = harness::testsDir() + L"\\" + name;
  EXPECT_TRUE(writePng(path, w, h, pixels)) << harness::narrow(path);
  std::printf("menu capture: %s\n", harness::narrow(path).c_str());
  std::vector<uint32_t> distinct;
  for (uint32_t p : pixels) {
    const uint32_t c = p & 0xFFFFFF;
    bool seen = false;
    for (uint32_t d : distinct) seen = seen || d == c;
    if (!seen && distinct.size() < 64) distinct.push_back(c);
  }
  return distinct.size();
}

std::wstring systemLink(const wchar_t* face) {
  wchar_t value[512] = {};
  DWORD size = sizeof(value);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink", face,
                   RRF_RT_REG_MULTI_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
    return {};
  }
  return value;
}

}  // namespace

TEST(TrayMenu, OpensWithItsChecksAndAChosenPresetIsApplied) {
  // Menus show the program's Chinese texts only with a Chinese font linked
  // to the dialog fonts of the prefix (tests/wine/wine-session.sh does it).
  for (const wchar_t* face : {L"Tahoma", L"MS Shell Dlg", L"MS Shell Dlg 2", L"Microsoft Sans Serif", L"Segoe UI"}) {
    ASSERT_NE(systemLink(face).find(L"wqy-microhei.ttc"), std::wstring::npos)
        << "no Chinese font linked to " << harness::narrow(face) << " in this Wine prefix (scripts/wine-cjk-fonts.sh)";
  }

  HalcyraRun run;
  run.writeIni("[General]\r\nFirstRunNotice=1\r\n[Focus]\r\nResidualMs=4500\r\n[Atmosphere]\r\nPreset=2\r\n");
  auto [p, overlay] = run.startReady("LID notification");
  ASSERT_TRUE(overlay);
  PostMessageW(overlay, WM_HOTKEY, HotkeyToggleFocus, 0);
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "FOCUS on", 5000));

  harness::moveMouse(500, 900);
  Sleep(200);
  PostMessageW(overlay, TrayCallbackMessage, TrayIconId, WM_RBUTTONUP);
  ASSERT_TRUE(waitForMenus(p.pid(), 1)) << "the menu did not open";
  Sleep(300);
  const RECT main = leftMost(menuWindows(p.pid()));
  EXPECT_LE(main.bottom, 900 + 2) << "the menu opens above the cursor";
  EXPECT_GE(main.left, 500 - 2);
  EXPECT_GT(capture({main}, L"tray-menu-main.png"), 4u);

  // Eight rows of text and one separator, about half a row high.
  const double row = (main.bottom - main.top - 6) / 8.5;
  auto rowY = [&](int index) { return static_cast<int>(main.top + 3 + row * (index + 0.5)); };
  const int x = (main.left + main.right) / 2;

  harness::moveMouse(x, rowY(2));  // "视野残留"
  ASSERT_TRUE(waitForMenus(p.pid(), 2)) << "the residual sub-menu did not open";
  Sleep(300);
  EXPECT_GT(capture(menuWindows(p.pid()), L"tray-menu-residual.png"), 4u);

  harness::moveMouse(x, rowY(3));  // "休眠视觉预设"
  ASSERT_TRUE(harness::waitUntil([&] {
    auto m = menuWindows(p.pid());
    return m.size() == 2 && rightMost(m).top > leftMost(m).top + static_cast<LONG>(row * 2.5);
  }, 5000)) << "the preset sub-menu did not open";
  Sleep(300);
  const auto open = menuWindows(p.pid());
  EXPECT_GT(capture(open, L"tray-menu-presets.png"), 4u);

  // Choose "深夜暗幕", the fourth preset.
  const RECT sub = rightMost(open);
  const double subRow = (sub.bottom - sub.top - 6) / 4.0;
  const int subX = (sub.left + sub.right) / 2;
  harness::moveMouse(subX, static_cast<int>(sub.top + 3 + subRow * 0.5));
  Sleep(200);
  click(subX, static_cast<int>(sub.top + 3 + subRow * 3.5));
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "Atmosphere preset=3", 5000)) << "the chosen item did not arrive";
  EXPECT_TRUE(waitForMenus(p.pid(), 0)) << "the menu stayed open";
  EXPECT_EQ(GetPrivateProfileIntW(L"Atmosphere", L"Preset", 99, run.iniPath().c_str()), 3u);
  EXPECT_EQ(GetPrivateProfileIntW(L"Focus", L"ResidualMs", 99, run.iniPath().c_str()), 4500u);

  EXPECT_EQ(run.closeAndWait(p), 0);
}

TEST(ChineseText, FirstRunNoticeIsCapturedForALook) {
  HalcyraRun run;
  auto p = run.start();
  auto box = harness::waitForMessageBox(p.pid(), kFirstRunCaption, 15000);
  ASSERT_TRUE(box) << "first-run notice not shown";
  Sleep(300);
  RECT r;
  ASSERT_TRUE(GetWindowRect(box->window, &r));
  EXPECT_GT(capture({r}, L"first-run-notice.png"), 4u);
  harness::pressButton(*box, IDOK);
  ASSERT_TRUE(harness::waitForLog(run.logPath(), "FIRST RUN privacy notice acknowledged", 10000));
  EXPECT_EQ(run.closeAndWait(p), 0);
}
