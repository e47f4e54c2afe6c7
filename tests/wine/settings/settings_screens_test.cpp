// Both settings windows of the real Halcyra.exe on screens of common sizes,
// driven with the mouse and the keyboard as a user would: on a screen lower
// than a window, the window lies wholly on it and scrolls, so that every
// control, Save included, can be reached; on a tall one nothing changes.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <thread>
#include <vector>

#include "screen_png.h"
#include "settings_fixture.h"

using namespace settings_test;

namespace {

struct Screen {
  int width;
  int height;
};

// Windows' taskbar at its usual height.
constexpr int kTaskbarHeight = 40;

// The virtual desktop switched to another size, with a taskbar along its
// bottom edge, for the life of the object. Wine's own taskbar does not count:
// its virtual desktop takes a visible window of the taskbar's class out of
// the monitor's work area, reading it when the display changes. So the
// stand-in comes before the switch, and goes before the switch back, which
// would otherwise keep it. It answers its messages on a thread of its own,
// so that no program waits on the test for it.
class Desktop {
 public:
  explicit Desktop(const Screen& screen) {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    taskbarThread_ = std::thread([this, screen, ready] {
      threadId_ = GetCurrentThreadId();
      WNDCLASSW wc = {};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
      wc.lpszClassName = L"Shell_TrayWnd";
      RegisterClassW(&wc);
      HWND taskbar = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, L"",
                                     WS_POPUP | WS_VISIBLE, 0, screen.height - kTaskbarHeight, screen.width,
                                     kTaskbarHeight, nullptr, nullptr, wc.hInstance, nullptr);
      taskbarMade_ = taskbar != nullptr;
      MSG msg = {};
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before ready is set
      SetEvent(ready);
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_APP) break;
        if (msg.message == WM_APP + 1 && taskbar) {
          // Made beyond the edge of the desktop as it was, it is drawn only
          // once placed again on the desktop as it is now.
          SetWindowPos(taskbar, HWND_TOPMOST, 0, screen.height - kTaskbarHeight, screen.width, kTaskbarHeight,
                       SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
          RedrawWindow(taskbar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        }
        DispatchMessageW(&msg);
      }
      if (taskbar) DestroyWindow(taskbar);
    });
    WaitForSingleObject(ready, 10000);
    CloseHandle(ready);
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmPelsWidth = screen.width;
    mode.dmPelsHeight = screen.height;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    changed_ = ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
    PostThreadMessageW(threadId_, WM_APP + 1, 0, 0);
  }
  ~Desktop() {
    PostThreadMessageW(threadId_, WM_APP, 0, 0);
    taskbarThread_.join();
    if (changed_) ChangeDisplaySettingsW(nullptr, 0);
  }
  bool ready() const { return taskbarMade_ && changed_; }

 private:
  std::thread taskbarThread_;
  DWORD threadId_ = 0;
  bool taskbarMade_ = false;
  bool changed_ = false;
};

struct WindowCase {
  const char* name;
  WPARAM command;
  const wchar_t* cls;
  const wchar_t* title;
  int width;
  int height;
  std::span<const Expected> controls;
  const std::vector<int>* tabOrder;
  int saveId;
  const char* savedLine;
};

const WindowCase kWindows[] = {
    {"effect", kCmdEffectSettings, kEffectClass, L"Halcyra · 效果设置", 590, 905, kEffectControls, &kEffectTabOrder,
     3105, "Effect settings save accepted"},
    {"atmosphere", kCmdAtmosphereSettings, kAtmosphereClass, L"Halcyra · 氛围与擦亮", 520, 690,
     kAtmosphereControls, &kAtmosphereTabOrder, 3214, "Atmosphere settings save accepted"},
};

RECT screenRect(HWND w) {
  RECT r = {};
  GetWindowRect(w, &r);
  return r;
}

RECT clientOnScreen(HWND w) {
  RECT r = {};
  GetClientRect(w, &r);
  MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Wholly within the client area, and so on the screen.
bool inView(HWND w, HWND control) {
  const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return inside(screenRect(control), clientOnScreen(w)) && inside(screenRect(control), screen);
}

// How far the client area is scrolled down: the first control's layout y
// against where it is now.
int scrolledBy(HWND w, const Expected& first) {
  RECT r = screenRect(GetWindow(w, GW_CHILD));
  MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
  return first.y - r.top;
}

POINT centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void mouseButton(bool down) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  SendInput(1, &in, sizeof(INPUT));
}

// count wheel messages of delta each (a notch is 120; positive turns away
// from the user, which scrolls up). A touch pad sends a slow two-finger swipe
// as many small pieces.
void wheelPieces(int count, int delta) {
  for (int i = 0; i < count; ++i) {
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = MOUSEEVENTF_WHEEL;
    in.mi.mouseData = static_cast<DWORD>(delta);
    SendInput(1, &in, sizeof(INPUT));
  }
}

// Notches toward the user, which scroll down; negative ones scroll up.
void turnWheel(int notchesDown) { wheelPieces(1, -notchesDown * WHEEL_DELTA); }

void clickAt(POINT p) {
  harness::moveMouse(p.x, p.y);
  Sleep(50);
  harness::leftClick();
}

// The first control of the class that lies wholly in view.
HWND controlInView(HWND w, const wchar_t* cls) {
  for (const Control& c : childControls(w)) {
    if (lower(c.className) == cls && inView(w, c.window)) return c.window;
  }
  return nullptr;
}

// The window's own vertical scroll bar, right of its client area, in screen
// pixels.
struct ScrollBarParts {
  RECT bar;
  RECT upArrow;
  RECT downArrow;
};

ScrollBarParts scrollBarParts(HWND w) {
  const RECT client = clientOnScreen(w);
  const int width = GetSystemMetrics(SM_CXVSCROLL);
  const int arrow = GetSystemMetrics(SM_CYVSCROLL);
  const RECT bar = {client.right, client.top, client.right + width, client.bottom};
  return {bar, RECT{bar.left, bar.top, bar.right, bar.top + arrow}, RECT{bar.left, bar.bottom - arrow, bar.right,
                                                                        bar.bottom}};
}

class SettingsWindowsOnScreen : public SettingsWindowsTest, public ::testing::WithParamInterface<Screen> {
 protected:
  std::wstring shot(const WindowCase& c, const char* suffix) {
    const Screen s = GetParam();
    return screenshotPath(
        harness::widen(std::string(c.name) + "-settings-" + std::to_string(s.width) + "x" +
                       std::to_string(s.height) + "-taskbar" + suffix + ".png")
            .c_str());
  }

  void picture(const WindowCase& c, const char* suffix) {
    Sleep(300);  // let the window paint before the picture is taken
    EXPECT_TRUE(settings_test::saveScreenPng(
        RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, shot(c, suffix)));
  }

  // Waits until the client area is scrolled by another amount than before.
  int waitScrollChange(HWND w, const WindowCase& c, int before) {
    harness::waitUntil([&] { return scrolledBy(w, c.controls[0]) != before; }, 3000);
    Sleep(50);  // a wheel turn may come as more than one message
    return scrolledBy(w, c.controls[0]);
  }

  // The window's first Save in the run.
  void saveWithTheMouse(HWND w, const WindowCase& c) {
    HWND save = item(w, c.saveId);
    ASSERT_TRUE(inView(w, save)) << "Save is out of view";
    clickAt(centre(screenRect(save)));
    ASSERT_TRUE(waitClosed(w)) << "the click on Save did not save";
    ASSERT_TRUE(harness::waitForLog(run_.logPath(), c.savedLine, 5000));
    EXPECT_EQ(logCount(c.savedLine), 1);
  }

  void checkFittingWindow(HWND w, const WindowCase& c) {
    EXPECT_TRUE(inView(w, item(w, c.saveId)));
    picture(c, "");
    saveWithTheMouse(w, c);
  }

  void checkScrollingWindow(HWND w, const WindowCase& c);
};

void SettingsWindowsOnScreen::checkScrollingWindow(HWND w, const WindowCase& c) {
  const RECT window = screenRect(w);
  // Scrolled to the bottom, the client area shows the bottom of what the
  // window would show at its full height.
  const int bottom = c.height - (window.bottom - window.top);
  ASSERT_GT(bottom, 0);
  ASSERT_FALSE(inView(w, item(w, c.saveId))) << "nothing to scroll to: Save is in view";
  picture(c, "-top");

  // A dropped list keeps the wheel for its items: the window stays put.
  if (HWND list = FindWindowExW(w, nullptr, L"ComboBox", nullptr)) {
    ASSERT_TRUE(waitFocus(w, GetDlgCtrlID(list)));
    pressKey(VK_F4);
    ASSERT_TRUE(harness::waitUntil([&] { return SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0) != 0; }, 3000));
    turnWheel(1);
    Sleep(300);
    EXPECT_EQ(scrolledBy(w, c.controls[0]), 0) << "the wheel over a dropped list";
    pressKey(VK_F4);
    ASSERT_TRUE(harness::waitUntil([&] { return SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0) == 0; }, 3000));
  }

  // Tab brings every control it focuses into view, and round to the first
  // again; Shift+Tab goes back to the last, at the bottom.
  const std::vector<int>& order = *c.tabOrder;
  ASSERT_TRUE(waitFocus(w, order[0]));
  for (size_t i = 1; i < order.size(); ++i) {
    pressKey(VK_TAB);
    ASSERT_TRUE(waitFocus(w, order[i])) << "after Tab no. " << i << " focus on " << focusedId(w);
    EXPECT_TRUE(harness::waitUntil([&] { return inView(w, item(w, order[i])); }, 3000))
        << order[i] << " focused out of view";
  }
  pressKey(VK_TAB, true);
  ASSERT_TRUE(waitFocus(w, order[order.size() - 2]));
  EXPECT_TRUE(harness::waitUntil([&] { return scrolledBy(w, c.controls[0]) == bottom; }, 3000))
      << "scrolled by " << scrolledBy(w, c.controls[0]) << " of " << bottom;
  checkControls(w, c.controls, bottom);
  picture(c, "-bottom");

  // The scroll bar: the thumb dragged from the bottom of its track to the top
  // brings the first field back where the layout puts it; then its arrows
  // and its track step down and up again.
  const ScrollBarParts bar = scrollBarParts(w);
  const int x = (bar.bar.left + bar.bar.right) / 2;
  const int track = (bar.downArrow.top - bar.upArrow.bottom);
  harness::moveMouse(x, bar.downArrow.top - 3);
  Sleep(50);
  mouseButton(true);
  Sleep(50);
  harness::moveMouse(x, bar.downArrow.top - 3 - track / 2);
  Sleep(50);
  harness::moveMouse(x, bar.downArrow.top - 3 - track);
  Sleep(50);
  mouseButton(false);
  EXPECT_TRUE(harness::waitUntil([&] { return scrolledBy(w, c.controls[0]) == 0; }, 3000))
      << "the dragged thumb left it scrolled by " << scrolledBy(w, c.controls[0]);
  checkControls(w, c.controls);
  EXPECT_TRUE(inView(w, item(w, order[0])));

  clickAt(centre(bar.downArrow));
  const int line = waitScrollChange(w, c, 0);
  EXPECT_GT(line, 0) << "the down arrow";
  clickAt(POINT{x, bar.downArrow.top - 2});  // the track below the thumb
  const int paged = waitScrollChange(w, c, line);
  EXPECT_TRUE(paged - line > line || paged == bottom) << "a page goes further than a line, or to the bottom";
  clickAt(centre(bar.upArrow));
  EXPECT_EQ(waitScrollChange(w, c, paged), paged - line) << "the up arrow";
  checkControls(w, c.controls, paged - line);

  // The wheel over a label scrolls the window, and so does the wheel over an
  // edit box that has the focus and gets the wheel first; everything moves
  // together.
  const int before = scrolledBy(w, c.controls[0]);
  ASSERT_LT(before, bottom);
  HWND label = controlInView(w, L"static");
  ASSERT_TRUE(label);
  harness::moveMouse(centre(screenRect(label)).x, centre(screenRect(label)).y);
  Sleep(50);
  turnWheel(1);
  const int overLabel = waitScrollChange(w, c, before);
  EXPECT_GT(overLabel, before) << "the wheel over a label";
  checkControls(w, c.controls, overLabel);

  HWND edit = controlInView(w, L"edit");
  ASSERT_TRUE(edit);
  clickAt(centre(screenRect(edit)));
  ASSERT_TRUE(waitFocus(w, GetDlgCtrlID(edit)));
  EXPECT_EQ(scrolledBy(w, c.controls[0]), overLabel) << "a click on a control in view scrolls nothing";
  turnWheel(-1);
  const int overEdit = waitScrollChange(w, c, overLabel);
  EXPECT_LT(overEdit, overLabel) << "the wheel over the focused edit box";
  checkControls(w, c.controls, overEdit);

  // On down to Save, whatever lies under the mouse; back up to the first
  // field; down again, and a click on Save saves.
  for (int i = 0; i < 30 && scrolledBy(w, c.controls[0]) < bottom; ++i) {
    const int was = scrolledBy(w, c.controls[0]);
    turnWheel(1);
    if (waitScrollChange(w, c, was) == was) break;  // the wheel moves nothing here
  }
  EXPECT_EQ(scrolledBy(w, c.controls[0]), bottom);
  EXPECT_TRUE(inView(w, item(w, c.saveId)));
  for (int i = 0; i < 30 && scrolledBy(w, c.controls[0]) > 0; ++i) {
    const int was = scrolledBy(w, c.controls[0]);
    turnWheel(-1);
    if (waitScrollChange(w, c, was) == was) break;
  }
  checkControls(w, c.controls);
  EXPECT_TRUE(inView(w, item(w, order[0])));
  turnWheel(30);
  EXPECT_TRUE(harness::waitUntil([&] { return scrolledBy(w, c.controls[0]) == bottom; }, 3000));
  saveWithTheMouse(w, c);
}

}  // namespace

// On the prefix's own 1366 x 768 desktop, lower than the effect window.
TEST_F(SettingsWindowsTest, ATouchPadsPiecesOfANotchScrollTheWindowAWholeNotch) {
  start(kEffectIni);
  HWND w = open(kCmdEffectSettings, kEffectClass);
  ASSERT_TRUE(w);
  ASSERT_TRUE(harness::waitUntil([&] { return GetForegroundWindow() == w; }, 5000));
  ASSERT_TRUE(GetWindowLongW(w, GWL_STYLE) & WS_VSCROLL) << "the desktop holds the whole window";
  UINT lines = 0;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  ASSERT_TRUE(lines >= 1 && lines <= 3) << lines << " lines per notch";
  const int notch = static_cast<int>(lines) * 34;
  const RECT window = screenRect(w);
  ASSERT_GE(905 - (window.bottom - window.top), notch + 34) << "too little to scroll";
  const Expected& first = kEffectControls[0];
  auto scrolled = [&] { return scrolledBy(w, first); };
  auto settle = [&] {
    Sleep(300);  // what the pieces scroll, if anything, has been painted
    return scrolled();
  };
  const POINT label = centre(screenRect(GetWindow(w, GW_CHILD)));
  harness::moveMouse(label.x, label.y);
  Sleep(50);

  // A notch down in 40 pieces, then up again in 120.
  wheelPieces(40, -3);
  EXPECT_TRUE(harness::waitUntil([&] { return scrolled() == notch; }, 3000)) << "scrolled by " << scrolled();
  EXPECT_EQ(settle(), notch);
  wheelPieces(120, 1);
  EXPECT_TRUE(harness::waitUntil([&] { return scrolled() == 0; }, 3000)) << "scrolled by " << scrolled();
  EXPECT_EQ(settle(), 0);

  // Less than a pixel waits for the next piece; the scroll bar's arrow,
  // which sets the position itself, drops it, and the count starts afresh.
  wheelPieces(1, -1);
  EXPECT_EQ(settle(), 0);
  clickAt(centre(scrollBarParts(w).downArrow));
  ASSERT_TRUE(harness::waitUntil([&] { return scrolled() == 34; }, 3000)) << "the down arrow";
  const int piecesToAPixel = (120 + notch - 1) / notch;
  wheelPieces(piecesToAPixel - 1, -1);
  EXPECT_EQ(settle(), 34) << "the piece from before the arrow still counted";
  wheelPieces(1, -1);
  EXPECT_TRUE(harness::waitUntil([&] { return scrolled() == 35; }, 3000)) << "scrolled by " << scrolled();
  checkControls(w, kEffectControls, scrolled());
}

TEST_P(SettingsWindowsOnScreen, EachWindowLiesOnTheScreenAndEveryControlCanBeReached) {
  const Screen screen = GetParam();
  Desktop desktop(screen);
  ASSERT_TRUE(desktop.ready()) << "the virtual desktop did not take " << screen.width << " x " << screen.height
                               << " with a taskbar";
  const RECT expectedWork = {0, 0, screen.width, screen.height - kTaskbarHeight};
  ASSERT_TRUE(harness::waitUntil(
      [&] {
        MONITORINFO info = {};
        info.cbSize = sizeof(info);
        GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
        return EqualRect(&info.rcWork, &expectedWork) != FALSE;
      },
      5000))
      << "the work area did not leave out the taskbar";
  const std::string general = "[General]\r\nFirstRunNotice=1\r\n";
  start((std::string(kEffectIni) + std::string(kAtmosphereIni).substr(general.size())).c_str());

  for (const WindowCase& c : kWindows) {
    SCOPED_TRACE(c.name);
    HWND w = open(c.command, c.cls);
    ASSERT_TRUE(w);
    ASSERT_TRUE(harness::waitUntil([&] { return GetForegroundWindow() == w; }, 5000));
    checkWindow(w, c.title, c.width, c.height);
    // All of the window on the screen, its caption where it can be grabbed.
    const RECT r = screenRect(w);
    EXPECT_TRUE(inside(r, monitorWorkArea(w)));
    const POINT caption{(r.left + r.right) / 2, r.top + GetSystemMetrics(SM_CYSMCAPTION) / 2 + 1};
    EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)), HTCAPTION);
    checkControls(w, c.controls);
    if (GetWindowLongW(w, GWL_STYLE) & WS_VSCROLL) {
      checkScrollingWindow(w, c);
    } else {
      checkFittingWindow(w, c);
    }
  }
}

// 1366 x 768 and 1600 x 900 are common laptop screens, too low for the effect
// window; 800 x 600 is too low for both; 1920 x 1080 holds both.
INSTANTIATE_TEST_SUITE_P(Screens, SettingsWindowsOnScreen,
                         ::testing::Values(Screen{1366, 768}, Screen{1600, 900}, Screen{800, 600},
                                           Screen{1920, 1080}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

