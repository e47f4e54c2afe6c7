// What the settings windows' tests share: the real Halcyra.exe with a data
// folder of the test's own, the controls each window must show, and input
// sent as a user would.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <span>
#include <string>
#include <vector>

#include "halcyra_run.h"
#include "harness.h"

namespace settings_test {

using harness::narrow;

// Window classes the tests look up, and the command ids posted to the overlay as WM_COMMAND to
// open each settings window.
constexpr const wchar_t* kEffectClass = L"HalcyraSettingsWindow";
constexpr const wchar_t* kAtmosphereClass = L"HalcyraAtmosphereWindow";
constexpr WPARAM kCmdEffectSettings = 2201;
constexpr WPARAM kCmdAtmosphereSettings = 2202;

// A child control as the test sees it from outside the program.
struct Control {
  HWND window = nullptr;
  std::wstring className;
  int id = 0;
  std::wstring text;
  // childControls maps this from screen coordinates, so controls can be compared with the layout
  // tables directly.
  RECT rect = {};  // in the parent's client pixels
  LONG style = 0;
  LONG exStyle = 0;
};

// Gives up after 5 s, or at once if the owner hangs, so a stuck program cannot block the test. The
// zeroed buffer then yields an empty string, and text longer than 511 characters is cut.
inline std::wstring windowText(HWND w) {
  wchar_t text[512] = {};
  SendMessageTimeoutW(w, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
  return text;
}

// Walks only the direct children in z-order, which is the order checkControls matches against the
// Expected tables index by index. The two corners of each window rectangle are mapped from the
// screen into the parent's client area.
inline std::vector<Control> childControls(HWND parent) {
  std::vector<Control> out;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    Control ctl;
    ctl.window = c;
    wchar_t cls[64] = {};
    GetClassNameW(c, cls, 64);
    ctl.className = cls;
    ctl.id = GetDlgCtrlID(c);
    ctl.text = windowText(c);
    GetWindowRect(c, &ctl.rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&ctl.rect), 2);
    ctl.style = GetWindowLongW(c, GWL_STYLE);
    ctl.exStyle = GetWindowLongW(c, GWL_EXSTYLE);
    out.push_back(ctl);
  }
  return out;
}

// Class names are compared case-insensitively through this.
inline std::wstring lower(std::wstring s) {
  for (auto& ch : s) ch = static_cast<wchar_t>(towlower(ch));
  return s;
}

// One control as the window must create it. Edits carry their filled text,
// check boxes "1" or "0" for their tick, the preset list its selected item.
struct Expected {
  const wchar_t* className;
  int id;
  const wchar_t* text;
  // Position and size in the parent's client pixels with nothing scrolled; h is checked only for
  // labels, edits and buttons.
  int x, y, w, h;
};

// The effect window for kEffectIni.
inline const Expected kEffectControls[] = {
    {L"Static", 0, L"普通 Focus", 24, 18, 500, 24},
    {L"Static", 0, L"普通移动残留（秒）", 24, 48, 235, 24},
    {L"Edit", 3101, L"1.25", 270, 44, 100, 28},
    {L"Static", 0, L"Focus 淡入时间（秒）", 24, 82, 235, 24},
    {L"Edit", 3113, L"0.051", 270, 78, 100, 28},
    {L"Static", 0, L"Focus 淡出时间（秒）", 24, 116, 235, 24},
    {L"Edit", 3114, L"3", 270, 112, 100, 28},
    {L"Static", 0, L"普通模糊扩散距离（px）", 24, 150, 235, 24},
    {L"Edit", 3115, L"2999", 270, 146, 100, 28},
    {L"Static", 0, L"普通最远模糊强度（1–9.5）", 24, 184, 235, 24},
    {L"Edit", 3116, L"1.01", 270, 180, 100, 28},
    {L"Static", 0, L"语义目标附加扩散（px）", 24, 218, 235, 24},
    {L"Edit", 3120, L"100", 270, 214, 100, 28},
    {L"Static", 0, L"窗口层级", 24, 262, 500, 24},
    {L"Static", 0, L"窗口内最远模糊强度", 24, 292, 235, 24},
    {L"Edit", 3117, L"0.50", 270, 288, 100, 28},
    {L"Static", 0, L"窗口外模糊强度", 24, 326, 235, 24},
    {L"Edit", 3118, L"6.72", 270, 322, 100, 28},
    {L"Static", 0, L"窗口边缘过渡（px）", 24, 360, 235, 24},
    {L"Edit", 3119, L"0", 270, 356, 100, 28},
    {L"Static", 0, L"持续关注", 24, 404, 500, 24},
    {L"Button", 3102, L"启用持续关注强化", 24, 434, 210, 26},
    {L"Static", 0, L"判定持续关注（秒）", 24, 470, 235, 24},
    {L"Edit", 3103, L"1.001", 270, 466, 100, 28},
    {L"Static", 0, L"持续关注基础恢复（秒）", 24, 504, 235, 24},
    {L"Edit", 3104, L"60", 270, 500, 100, 28},
    {L"Static", 0, L"静止休眠 · 云层空洞", 24, 548, 500, 24},
    {L"Button", 3107, L"启用静止休眠", 24, 578, 190, 26},
    {L"Static", 0, L"鼠标静止进入时间（秒）", 24, 614, 235, 24},
    {L"Edit", 3108, L"3.05", 270, 610, 100, 28},
    {L"Static", 0, L"画面静止确认时间（秒）", 24, 648, 235, 24},
    {L"Edit", 3109, L"0.3", 270, 644, 100, 28},
    {L"Static", 0, L"云洞中心清晰半径（px）", 24, 682, 235, 24},
    {L"Edit", 3110, L"120", 270, 678, 100, 28},
    {L"Static", 0, L"云层扩散距离（px）", 24, 716, 235, 24},
    {L"Edit", 3111, L"40", 270, 712, 100, 28},
    {L"Static", 0, L"休眠最远模糊强度（1–9.5）", 24, 750, 235, 24},
    {L"Edit", 3112, L"9.50", 270, 746, 100, 28},
    {L"Static", 0, L"云洞中心保持清晰，边缘以不规则云层渐变到强模糊；保存后立即生效。", 24, 788, 500, 24},
    {L"Button", 3105, L"保存", 350, 826, 86, 30},
    {L"Button", 3106, L"取消", 450, 826, 86, 30},
};

// The edits in kEffectControls show these values converted. ResidualMs=1250 appears as "1.25",
// FocusInMs=51 as "0.051" and NormalMaxBlurX100=101 as "1.01".
inline const char* const kEffectIni =
    "[General]\r\nFirstRunNotice=1\r\n"
    "[Focus]\r\nResidualMs=1250\r\nDwellEnabled=0\r\nDwellThresholdMs=1001\r\nDwellResidualMs=60000\r\n"
    "SleepEnabled=1\r\nSleepDelayMs=3050\r\n"
    "[Effect]\r\nSleepStaticMs=300\r\nSleepRadiusPx=120\r\nSleepRangePx=40\r\nSleepMaxBlurX100=950\r\n"
    "FocusInMs=51\r\nFocusOutMs=3000\r\nNormalRangePx=2999\r\nNormalMaxBlurX100=101\r\n"
    "SemanticExtraRangePx=100\r\nWindowInnerBlurX100=50\r\nWindowOuterBlurX100=672\r\nWindowEdgeFeatherPx=0\r\n";

// The atmosphere window for kAtmosphereIni.
inline const Expected kAtmosphereControls[] = {
    {L"Static", 0, L"休眠视觉预设", 20, 20, 225, 24},
    {L"ComboBox", 3201, L"柔和渐变 Gradient", 255, 16, 210, 150},
    {L"Button", 3202, L"启用深休眠尾缀", 20, 56, 200, 26},
    {L"Static", 0, L"云洞后开始变暗（秒）", 20, 94, 225, 24},
    {L"Edit", 3203, L"1", 255, 90, 100, 28},
    {L"Static", 0, L"变暗/雾化渐变（秒）", 20, 128, 225, 24},
    {L"Edit", 3204, L"180", 255, 124, 100, 28},
    {L"Static", 0, L"自然驱散恢复（秒）", 20, 162, 225, 24},
    {L"Edit", 3216, L"0.3", 255, 158, 100, 28},
    {L"Static", 0, L"最终暗度（%）", 20, 196, 225, 24},
    {L"Edit", 3205, L"100.0", 255, 192, 100, 28},
    {L"Static", 0, L"雾气量（%）", 20, 230, 225, 24},
    {L"Edit", 3206, L"0.5", 255, 226, 100, 28},
    {L"Static", 0, L"云洞浅淡视野半径（px）", 20, 264, 225, 24},
    {L"Edit", 3207, L"4", 255, 260, 100, 28},
    {L"Static", 0, L"浅淡视野保留（%）", 20, 298, 225, 24},
    {L"Edit", 3208, L"42.1", 255, 294, 100, 28},
    {L"Static", 0, L"鼠标来回擦亮", 20, 344, 440, 24},
    {L"Button", 3209, L"启用反复滑动累积", 20, 374, 210, 26},
    {L"Static", 0, L"擦亮半径（px）", 20, 412, 225, 24},
    {L"Edit", 3210, L"500", 255, 408, 100, 28},
    {L"Static", 0, L"每次重复增长（%）", 20, 446, 225, 24},
    {L"Edit", 3211, L"1.0", 255, 442, 100, 28},
    {L"Static", 0, L"最大保持（秒）", 20, 480, 225, 24},
    {L"Edit", 3212, L"1.5", 255, 476, 100, 28},
    {L"Static", 0, L"最大擦亮强度（%）", 20, 514, 225, 24},
    {L"Edit", 3213, L"0.0", 255, 510, 100, 28},
    {L"Static", 0, L"轻移按自然速度恢复；快速来回晃动鼠标会累积驱散能量并加速回归 Focus。", 20, 556, 465, 36},
    {L"Button", 3214, L"保存", 290, 604, 86, 30},
    {L"Button", 3215, L"取消", 390, 604, 86, 30},
};

// Tab from the first control round to it again.
inline const std::vector<int> kEffectTabOrder = {3101, 3113, 3114, 3115, 3116, 3120, 3117, 3118, 3119, 3102, 3103,
                                                 3104, 3107, 3108, 3109, 3110, 3111, 3112, 3105, 3106, 3101};
// Ids are in layout order, not numeric order: 3216 sits between 3204 and 3205. Repeating the first
// id at the end checks that Tab wraps, and the element before it is where Shift+Tab from the first
// control must land.
inline const std::vector<int> kAtmosphereTabOrder = {3201, 3202, 3203, 3204, 3216, 3205, 3206, 3207, 3208,
                                                     3209, 3210, 3211, 3212, 3213, 3214, 3215, 3201};

// Thousandths become percentages in the edits: DarknessX1000=1000 shows "100.0", FogX1000=5 "0.5"
// and RevealStrengthX1000=421 "42.1". Preset=2 decides the item the combo box must show.
inline const char* const kAtmosphereIni =
    "[General]\r\nFirstRunNotice=1\r\n"
    "[Atmosphere]\r\nPreset=2\r\nDeepEnabled=0\r\nDeepDelayMs=1000\r\nDeepFadeMs=180000\r\nWakeMs=300\r\n"
    "DarknessX1000=1000\r\nFogX1000=5\r\nRevealRadiusPx=4\r\nRevealStrengthX1000=421\r\n"
    "[Scrub]\r\nEnabled=1\r\nRadiusPx=500\r\nGainX1000=10\r\nMaxHoldMs=1500\r\nStrengthX1000=0\r\n";

// The real program with a data folder of the test's own, its overlay window
// found; the settings windows are opened by the tray's commands.
class SettingsWindowsTest : public ::testing::Test {
 protected:
  // The ini is written before the program starts so that it is read at startup. The overlay handle
  // is kept because open posts its commands there. The test goes on only once the log holds the
  // pass-through line, waited for up to 10 s.
  void start(const char* ini) {
    run_.writeIni(ini);
    program_ = run_.start();
    ASSERT_TRUE(program_.valid());
    overlay_ = run_.waitForOverlay(program_);
    ASSERT_TRUE(overlay_) << "no overlay window";
    ASSERT_TRUE(harness::waitForLog(run_.logPath(), "INPUT pass-through", 10000));
  }

  // Only a valid process that is still running is closed, and it must then exit with code 0.
  void TearDown() override {
    if (program_.valid() && program_.running()) {
      EXPECT_EQ(run_.closeAndWait(program_), 0);
    }
  }

  // Waits up to 10 s for a window of the class owned by the program's process, then up to 5 s for
  // it to become visible. Returns null when no such window appears; a window that stays hidden is
  // still returned.
  HWND open(WPARAM command, const wchar_t* cls) {
    PostMessageW(overlay_, WM_COMMAND, command, 0);
    HWND w = harness::waitForWindow(cls, program_.pid(), 10000);
    if (w) harness::waitUntil([&] { return IsWindowVisible(w) != FALSE; }, 5000);
    return w;
  }

  static HWND item(HWND window, int id) { return GetDlgItem(window, id); }

  // Sets the text directly with WM_SETTEXT rather than by keystrokes. The message is sent, so the
  // text is in place when the call returns.
  static void type(HWND window, int id, const std::wstring& text) {
    SendMessageW(item(window, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }

  // Clicks a button as the mouse would; posted, since Save may open a modal box.
  static void click(HWND window, int id) { PostMessageW(item(window, id), BM_CLICK, 0, 0); }

  static bool checked(HWND window, int id) {
    return SendMessageW(item(window, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }

  // True once the handle no longer names a window, within 10 s.
  bool waitClosed(HWND window) {
    return harness::waitUntil([&] { return !IsWindow(window); }, 10000);
  }

  std::string ini() { return harness::readFile(run_.iniPath()).value_or(""); }

  std::wstring iniValue(const wchar_t* section, const wchar_t* key) {
    wchar_t text[64] = {};
    // The "<missing>" default tells an absent key from an empty value; values longer than 63
    // characters are cut.
    GetPrivateProfileStringW(section, key, L"<missing>", text, 64, run_.iniPath().c_str());
    return text;
  }

  int logCount(const std::string& text) { return harness::countLog(run_.logPath(), text); }

  // The log lines from the first one that starts with prefix.
  std::vector<std::string> logFrom(const std::string& prefix) {
    auto all = harness::logTexts(run_.logPath());
    for (size_t i = 0; i < all.size(); ++i) {
      // rfind at position 0 tests only whether the line starts with prefix; no match yields an
      // empty vector.
      if (all[i].rfind(prefix, 0) == 0) return {all.begin() + static_cast<long>(i), all.end()};
    }
    return {};
  }

  std::wstring screenshotPath(const wchar_t* name) {
    // The folder sits beside the tests folder. If it already exists, CreateDirectoryW fails, and
    // that result is ignored.
    std::wstring dir = harness::testsDir() + L"\\..\\screenshots";
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir + L"\\" + name;
  }

  void checkWindow(HWND w, const wchar_t* title, int width, int height) {
    EXPECT_EQ(windowText(w), title);
    const LONG style = GetWindowLongW(w, GWL_STYLE);
    const LONG ex = GetWindowLongW(w, GWL_EXSTYLE);
    // The caption and system menu must be set, while the sizing frame, the minimize and maximize
    // boxes and WS_CHILD must be clear.
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CHILD),
              WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(ex & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW), WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    EXPECT_EQ(GetWindow(w, GW_OWNER), nullptr);
    RECT r = {};
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, width);
    // A work area lower than the window gives it the work area's height, and
    // it scrolls; otherwise it has its full height and no scroll bar.
    const RECT work = monitorWorkArea(w);
    const bool short_ = work.bottom - work.top < height;
    // For example, the 905-pixel effect window on a 1366 x 768 screen with a 40-pixel taskbar gets
    // 728 and WS_VSCROLL; on 1920 x 1080, the 1040-pixel work area holds all 905.
    EXPECT_EQ(r.bottom - r.top, short_ ? work.bottom - work.top : height);
    EXPECT_EQ((style & WS_VSCROLL) != 0, short_);
    // Centred on the work area, but with the caption never above it.
    RECT primary = {};
    // The position is reckoned against the primary monitor's work area, while the height above
    // used the work area of the monitor nearest the window.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &primary, 0);
    // Centred using the full layout height, not the shrunk one. A 590-wide window on a 1366-wide
    // work area gives x = 388, and a 905-high one on 728 gives y = -88, which is clamped to the
    // work area's top.
    LONG x = primary.left + (primary.right - primary.left - width) / 2;
    LONG y = primary.top + (primary.bottom - primary.top - height) / 2;
    EXPECT_EQ(r.left, x < primary.left ? primary.left : x);
    EXPECT_EQ(r.top, y < primary.top ? primary.top : y);
  }

  static RECT monitorWorkArea(HWND w) {
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
  }

  // Every control where the layout puts it, with the client area scrolled
  // down by scrolled pixels.
  static void checkControls(HWND w, std::span<const Expected> expected, int scrolled = 0) {
    const auto controls = childControls(w);
    // The counts must match before the index-by-index comparison, so an extra or missing control
    // stops the check instead of shifting every later one.
    ASSERT_EQ(controls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      const Expected& e = expected[i];
      const Control& c = controls[i];
      SCOPED_TRACE(narrow(e.text) + " (" + std::to_string(e.id) + ")");
      EXPECT_EQ(lower(c.className), lower(e.className));
      EXPECT_EQ(c.id, e.id);
      EXPECT_EQ(c.rect.left, e.x);
      // Only the top moves with scrolling; left, width and height do not. For example, the first
      // effect edit at layout y 44 sits at 10 after 34 pixels of scrolling.
      EXPECT_EQ(c.rect.top, e.y - scrolled);
      EXPECT_EQ(c.rect.right - c.rect.left, e.w);
      EXPECT_EQ(c.style & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
      const std::wstring cls = lower(c.className);
      if (cls == L"static") {
        EXPECT_EQ(c.text, e.text);
        EXPECT_EQ(c.rect.bottom - c.rect.top, e.h);
        // SS_LEFT is zero, so this requires a plain left-aligned label that is not a tab stop.
        EXPECT_EQ(c.style & (SS_TYPEMASK | WS_TABSTOP), SS_LEFT);
      } else if (cls == L"edit") {
        EXPECT_EQ(c.text, e.text);
        EXPECT_EQ(c.rect.bottom - c.rect.top, e.h);
        EXPECT_TRUE(c.style & ES_AUTOHSCROLL);
        EXPECT_FALSE(c.style & ES_MULTILINE);
        EXPECT_TRUE(c.style & WS_TABSTOP);
        EXPECT_TRUE(c.exStyle & WS_EX_CLIENTEDGE);
      } else if (cls == L"button") {
        EXPECT_EQ(c.text, e.text);
        EXPECT_EQ(c.rect.bottom - c.rect.top, e.h);
        EXPECT_TRUE(c.style & WS_TABSTOP);
      } else if (cls == L"combobox") {
        // The combo box's text and height are not compared; only its drop-down list style and its
        // tab stop are.
        EXPECT_EQ(c.style & CBS_DROPDOWNLIST, CBS_DROPDOWNLIST);
        // Its creation height (the dropped list included) and its scroll bar
        // pass to the list it drops, which shows them only when needed.
        EXPECT_TRUE(c.style & WS_TABSTOP);
      }
    }
  }

  // Supplies the ini and log paths the helpers read. program_ and overlay_ stay empty until start
  // has them.
  HalcyraRun run_;
  harness::Process program_;
  HWND overlay_ = nullptr;
};


// The presses and releases go into one SendInput call, so no other input is injected between them.
// The keys reach whichever window has the keyboard focus, so the settings window must be in the
// foreground.
inline void pressKey(WORD vk, bool shift = false) {
  std::vector<INPUT> in;
  auto key = [&](WORD k, bool up) {
    INPUT i = {};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = k;
    i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    in.push_back(i);
  };
  if (shift) key(VK_SHIFT, false);
  key(vk, false);
  key(vk, true);
  if (shift) key(VK_SHIFT, true);
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

// Reads the focus of the window's GUI thread, which works across processes. Returns -1 when that
// thread has no focus or the focused window is not a direct child, such as a window nested inside
// a control.
inline int focusedId(HWND window) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) || !info.hwndFocus) return -1;
  return GetParent(info.hwndFocus) == window ? GetDlgCtrlID(info.hwndFocus) : -1;
}

// Polls focusedId for up to 3 s and returns false if the control never gets the focus.
inline bool waitFocus(HWND window, int id) {
  return harness::waitUntil([&] { return focusedId(window) == id; }, 3000);
}

}  // namespace settings_test
