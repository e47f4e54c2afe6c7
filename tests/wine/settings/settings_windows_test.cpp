// The two settings windows of the real Halcyra.exe, opened by the tray
// commands 2201 and 2202 on a 1366 x 768 desktop: their controls, bad values,
// Save, Cancel, the keyboard and a second opening.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halcyra_run.h"
#include "harness.h"
#include "screen_png.h"

using harness::narrow;

namespace {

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
  RECT rect = {};  // in the parent's client pixels
  LONG style = 0;
  LONG exStyle = 0;
};

std::wstring windowText(HWND w) {
  wchar_t text[512] = {};
  SendMessageTimeoutW(w, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
  return text;
}

std::vector<Control> childControls(HWND parent) {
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

std::wstring lower(std::wstring s) {
  for (auto& ch : s) ch = static_cast<wchar_t>(towlower(ch));
  return s;
}

// One control as the window must create it. Edits carry their filled text,
// check boxes "1" or "0" for their tick, the preset list its selected item.
struct Expected {
  const wchar_t* className;
  int id;
  const wchar_t* text;
  int x, y, w, h;
};

// The effect window for kEffectIni.
const Expected kEffectControls[] = {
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

const char* kEffectIni =
    "[General]\r\nFirstRunNotice=1\r\n"
    "[Focus]\r\nResidualMs=1250\r\nDwellEnabled=0\r\nDwellThresholdMs=1001\r\nDwellResidualMs=60000\r\n"
    "SleepEnabled=1\r\nSleepDelayMs=3050\r\n"
    "[Effect]\r\nSleepStaticMs=300\r\nSleepRadiusPx=120\r\nSleepRangePx=40\r\nSleepMaxBlurX100=950\r\n"
    "FocusInMs=51\r\nFocusOutMs=3000\r\nNormalRangePx=2999\r\nNormalMaxBlurX100=101\r\n"
    "SemanticExtraRangePx=100\r\nWindowInnerBlurX100=50\r\nWindowOuterBlurX100=672\r\nWindowEdgeFeatherPx=0\r\n";

// The atmosphere window for kAtmosphereIni.
const Expected kAtmosphereControls[] = {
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

const char* kAtmosphereIni =
    "[General]\r\nFirstRunNotice=1\r\n"
    "[Atmosphere]\r\nPreset=2\r\nDeepEnabled=0\r\nDeepDelayMs=1000\r\nDeepFadeMs=180000\r\nWakeMs=300\r\n"
    "DarknessX1000=1000\r\nFogX1000=5\r\nRevealRadiusPx=4\r\nRevealStrengthX1000=421\r\n"
    "[Scrub]\r\nEnabled=1\r\nRadiusPx=500\r\nGainX1000=10\r\nMaxHoldMs=1500\r\nStrengthX1000=0\r\n";

// The real program with a data folder of the test's own, its overlay window
// found; the settings windows are opened by the tray's commands.
class SettingsWindowsTest : public ::testing::Test {
 protected:
  void start(const char* ini) {
    run_.writeIni(ini);
    program_ = run_.start();
    ASSERT_TRUE(program_.valid());
    overlay_ = run_.waitForOverlay(program_);
    ASSERT_TRUE(overlay_) << "no overlay window";
    ASSERT_TRUE(harness::waitForLog(run_.logPath(), "INPUT pass-through", 10000));
  }

  void TearDown() override {
    if (program_.valid() && program_.running()) EXPECT_EQ(run_.closeAndWait(program_), 0);
  }

  HWND open(WPARAM command, const wchar_t* cls) {
    PostMessageW(overlay_, WM_COMMAND, command, 0);
    HWND w = harness::waitForWindow(cls, program_.pid(), 10000);
    if (w) harness::waitUntil([&] { return IsWindowVisible(w) != FALSE; }, 5000);
    return w;
  }

  static HWND item(HWND window, int id) { return GetDlgItem(window, id); }

  static void type(HWND window, int id, const std::wstring& text) {
    SendMessageW(item(window, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }

  // Clicks a button as the mouse would; posted, since Save may open a modal box.
  static void click(HWND window, int id) { PostMessageW(item(window, id), BM_CLICK, 0, 0); }

  static bool checked(HWND window, int id) {
    return SendMessageW(item(window, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }

  bool waitClosed(HWND window) {
    return harness::waitUntil([&] { return !IsWindow(window); }, 10000);
  }

  std::string ini() { return harness::readFile(run_.iniPath()).value_or(""); }

  std::wstring iniValue(const wchar_t* section, const wchar_t* key) {
    wchar_t text[64] = {};
    GetPrivateProfileStringW(section, key, L"<missing>", text, 64, run_.iniPath().c_str());
    return text;
  }

  int logCount(const std::string& text) { return harness::countLog(run_.logPath(), text); }

  // The log lines from the first one that starts with prefix.
  std::vector<std::string> logFrom(const std::string& prefix) {
    auto all = harness::logTexts(run_.logPath());
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i].rfind(prefix, 0) == 0) return {all.begin() + static_cast<long>(i), all.end()};
    }
    return {};
  }

  std::wstring screenshotPath(const wchar_t* name) {
    std::wstring dir = harness::testsDir() + L"\\..\\screenshots";
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir + L"\\" + name;
  }

  void checkWindow(HWND w, const wchar_t* title, int width, int height) {
    EXPECT_EQ(windowText(w), title);
    const LONG style = GetWindowLongW(w, GWL_STYLE);
    const LONG ex = GetWindowLongW(w, GWL_EXSTYLE);
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CHILD),
              WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(ex & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW), WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    EXPECT_EQ(GetWindow(w, GW_OWNER), nullptr);
    RECT r = {};
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, width);
    // The system keeps a captioned window within its largest tracking size,
    // a little more than the screen: on 1366 x 768 the effect window's 905
    // px are cut to that, and Save is left to the keyboard.
    const int maxHeight = GetSystemMetrics(SM_CYMAXTRACK);
    EXPECT_EQ(r.bottom - r.top, height < maxHeight ? height : maxHeight);
    // Centred on the work area, but with the caption never above it.
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    LONG x = work.left + (work.right - work.left - width) / 2;
    LONG y = work.top + (work.bottom - work.top - height) / 2;
    EXPECT_EQ(r.left, x < work.left ? work.left : x);
    EXPECT_EQ(r.top, y < work.top ? work.top : y);
  }

  template <size_t N>
  void checkControls(HWND w, const Expected (&expected)[N]) {
    const auto controls = childControls(w);
    ASSERT_EQ(controls.size(), N);
    for (size_t i = 0; i < N; ++i) {
      const Expected& e = expected[i];
      const Control& c = controls[i];
      SCOPED_TRACE(narrow(e.text) + " (" + std::to_string(e.id) + ")");
      EXPECT_EQ(lower(c.className), lower(e.className));
      EXPECT_EQ(c.id, e.id);
      EXPECT_EQ(c.rect.left, e.x);
      EXPECT_EQ(c.rect.top, e.y);
      EXPECT_EQ(c.rect.right - c.rect.left, e.w);
      EXPECT_EQ(c.style & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
      const std::wstring cls = lower(c.className);
      if (cls == L"static") {
        EXPECT_EQ(c.text, e.text);
        EXPECT_EQ(c.rect.bottom - c.rect.top, e.h);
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
        EXPECT_EQ(c.style & CBS_DROPDOWNLIST, CBS_DROPDOWNLIST);
        // Its creation height (the dropped list included) and its scroll bar
        // pass to the list it drops, which shows them only when needed.
        EXPECT_TRUE(c.style & WS_TABSTOP);
      }
    }
  }

  HalcyraRun run_;
  harness::Process program_;
  HWND overlay_ = nullptr;
};

}  // namespace

TEST_F(SettingsWindowsTest, EffectWindowShowsEveryControlFilledFromTheIni) {
  start(kEffectIni);
  HWND w = open(kCmdEffectSettings, kEffectClass);
  ASSERT_TRUE(w);
  EXPECT_EQ(logCount("Settings window opened"), 1);
  checkWindow(w, L"Halcyra · 效果设置", 590, 905);
  checkControls(w, kEffectControls);
  const LONG button = BS_TYPEMASK;
  EXPECT_EQ(GetWindowLongW(item(w, 3102), GWL_STYLE) & button, BS_AUTOCHECKBOX);
  EXPECT_EQ(GetWindowLongW(item(w, 3107), GWL_STYLE) & button, BS_AUTOCHECKBOX);
  EXPECT_EQ(GetWindowLongW(item(w, 3105), GWL_STYLE) & button, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetWindowLongW(item(w, 3106), GWL_STYLE) & button, BS_PUSHBUTTON);
  EXPECT_FALSE(checked(w, 3102));  // DwellEnabled=0
  EXPECT_TRUE(checked(w, 3107));
  // Opening saves nothing.
  EXPECT_EQ(logCount("Effect settings save accepted"), 0);
  EXPECT_EQ(ini(), kEffectIni);

  Sleep(300);  // let the window paint before the picture is taken
  EXPECT_TRUE(settings_test::saveScreenPng(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)},
                                           screenshotPath(L"effect-settings-1366x768.png")));
}

TEST_F(SettingsWindowsTest, AtmosphereWindowShowsEveryControlFilledFromTheIni) {
  start(kAtmosphereIni);
  HWND w = open(kCmdAtmosphereSettings, kAtmosphereClass);
  ASSERT_TRUE(w);
  EXPECT_EQ(logCount("Atmosphere settings opened"), 1);
  checkWindow(w, L"Halcyra · 氛围与擦亮", 520, 690);
  checkControls(w, kAtmosphereControls);
  HWND presets = item(w, 3201);
  ASSERT_EQ(SendMessageW(presets, CB_GETCOUNT, 0, 0), 4);
  const wchar_t* items[] = {L"雾气 Mist", L"黑白云洞 Mono", L"柔和渐变 Gradient", L"深夜暗幕 Night"};
  for (int i = 0; i < 4; ++i) {
    wchar_t text[64] = {};
    SendMessageW(presets, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, items[i]);
  }
  EXPECT_EQ(SendMessageW(presets, CB_GETCURSEL, 0, 0), 2);
  const LONG button = BS_TYPEMASK;
  EXPECT_EQ(GetWindowLongW(item(w, 3202), GWL_STYLE) & button, BS_AUTOCHECKBOX);
  EXPECT_EQ(GetWindowLongW(item(w, 3209), GWL_STYLE) & button, BS_AUTOCHECKBOX);
  EXPECT_EQ(GetWindowLongW(item(w, 3214), GWL_STYLE) & button, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetWindowLongW(item(w, 3215), GWL_STYLE) & button, BS_PUSHBUTTON);
  EXPECT_FALSE(checked(w, 3202));  // DeepEnabled=0
  EXPECT_TRUE(checked(w, 3209));
  EXPECT_EQ(ini(), kAtmosphereIni);

  Sleep(300);
  EXPECT_TRUE(settings_test::saveScreenPng(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)},
                                           screenshotPath(L"atmosphere-settings-1366x768.png")));
}

namespace {

struct BadValue {
  const char* what;
  WPARAM command;
  const wchar_t* cls;
  std::vector<std::pair<int, std::wstring>> texts;
  const wchar_t* message;
};

const wchar_t* kResidualMessage = L"普通残留请输入 0.3–10 秒。";
const wchar_t* kFadeMessage = L"Focus 淡入/淡出请输入 0.05–3 秒。";
const wchar_t* kLayersMessage = L"窗口层级：模糊 0.5–9.5、边缘过渡 0–400 px。";
const wchar_t* kCloudMessage = L"云洞：中心清晰半径 2–120 px、云层扩散 40–1600 px、模糊 1–9.5。";
const wchar_t* kDeepMessage = L"深休眠延迟/渐变请输入 1–180 秒，自然驱散恢复请输入 0.3–60 秒。";
const wchar_t* kAtmosphereMessage = L"氛围参数范围错误。";
const wchar_t* kScrubMessage = L"擦亮参数范围错误。";

}  // namespace

TEST_F(SettingsWindowsTest, BadValuesShowTheirGroupsWarningAssignNothingAndKeepTheWindowOpen) {
  start("[General]\r\nFirstRunNotice=1\r\n");
  const BadValue cases[] = {
      {"a unit behind the residual", kCmdEffectSettings, kEffectClass, {{3101, L"3.8s"}}, kResidualMessage},
      {"an empty residual", kCmdEffectSettings, kEffectClass, {{3101, L""}}, kResidualMessage},
      {"steps 2 and 5 bad: only step 2", kCmdEffectSettings, kEffectClass, {{3113, L"0.0499"}, {3103, L"x"}},
       kFadeMessage},
      {"blanks alone in the edge feather", kCmdEffectSettings, kEffectClass, {{3119, L"   "}}, kLayersMessage},
      {"sleep blur above 9.5", kCmdEffectSettings, kEffectClass, {{3112, L"9.51"}}, kCloudMessage},
      {"wake below 0.3 s", kCmdAtmosphereSettings, kAtmosphereClass, {{3216, L"0.29"}}, kDeepMessage},
      {"reveal radius below 4 px", kCmdAtmosphereSettings, kAtmosphereClass, {{3207, L"3"}}, kAtmosphereMessage},
      {"gain below 1 %, and group 2 bad too", kCmdAtmosphereSettings, kAtmosphereClass,
       {{3211, L"0.5"}, {3205, L"101"}}, kAtmosphereMessage},
      {"gain below 1 %", kCmdAtmosphereSettings, kAtmosphereClass, {{3211, L"0.5"}}, kScrubMessage},
  };
  const std::string iniBefore = ini();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HWND w = open(c.command, c.cls);
    ASSERT_TRUE(w);
    std::vector<std::wstring> before;
    for (const auto& [id, text] : c.texts) {
      before.push_back(windowText(item(w, id)));
      type(w, id, text);
    }
    click(w, c.command == kCmdEffectSettings ? 3105 : 3214);
    auto box = harness::waitForMessageBox(program_.pid(), L"Halcyra", 10000);
    ASSERT_TRUE(box) << "no warning";
    EXPECT_EQ(box->text, c.message);
    EXPECT_EQ(GetWindow(box->window, GW_OWNER), w);
    // A warning icon and the OK button alone.
    bool icon = false;
    for (const auto& ctl : childControls(box->window)) {
      if (lower(ctl.className) == L"static" && (ctl.style & SS_TYPEMASK) == SS_ICON) icon = true;
    }
    EXPECT_TRUE(icon);
    EXPECT_TRUE(GetDlgItem(box->window, IDOK));
    EXPECT_FALSE(GetDlgItem(box->window, IDCANCEL));
    EXPECT_FALSE(GetDlgItem(box->window, IDYES));
    harness::pressButton(*box, IDOK);
    ASSERT_TRUE(harness::waitUntil([&] { return !IsWindow(box->window); }, 5000));
    // Nothing assigned or saved, the window open with the texts as typed.
    EXPECT_TRUE(IsWindow(w));
    for (const auto& [id, text] : c.texts) EXPECT_EQ(windowText(item(w, id)), text);
    EXPECT_EQ(ini(), iniBefore);
    EXPECT_EQ(logCount("Effect settings save accepted") + logCount("Atmosphere settings save accepted"), 0);
    // The texts corrected, the next Save would pass; Cancel leaves all as it was.
    for (size_t i = 0; i < c.texts.size(); ++i) type(w, c.texts[i].first, before[i]);
    click(w, c.command == kCmdEffectSettings ? 3106 : 3215);
    ASSERT_TRUE(waitClosed(w));
  }
  EXPECT_EQ(ini(), iniBefore);
  EXPECT_TRUE(logFrom("Settings saved: ").empty());
}

TEST_F(SettingsWindowsTest, AValidEffectSaveUpdatesTheIniAndTheRunningProgramThenCloses) {
  start(kEffectIni);
  HWND w = open(kCmdEffectSettings, kEffectClass);
  ASSERT_TRUE(w);
  type(w, 3101, L"2.5");
  type(w, 3113, L"0.0505");  // 50.5 ms, rounded away from zero
  type(w, 3116, L" 3.333 ");
  type(w, 3110, L"10.5");    // kept with its fraction, saved rounded
  type(w, 3119, L"400");
  click(w, 3107);  // sleep off; dwell stays off
  ASSERT_TRUE(harness::waitUntil([&] { return !checked(w, 3107); }, 5000));
  click(w, 3105);
  ASSERT_TRUE(waitClosed(w));
  ASSERT_TRUE(harness::waitForLog(run_.logPath(), "Effect settings save accepted", 5000));
  const auto tail = logFrom("Settings saved: ");
  ASSERT_EQ(tail.size(), 2u);
  EXPECT_EQ(tail[1], "Effect settings save accepted");

  EXPECT_EQ(iniValue(L"Focus", L"ResidualMs"), L"2500");
  EXPECT_EQ(iniValue(L"Effect", L"FocusInMs"), L"51");
  EXPECT_EQ(iniValue(L"Effect", L"NormalMaxBlurX100"), L"333");
  EXPECT_EQ(iniValue(L"Effect", L"SleepRadiusPx"), L"11");
  EXPECT_EQ(iniValue(L"Effect", L"WindowEdgeFeatherPx"), L"400");
  EXPECT_EQ(iniValue(L"Focus", L"SleepEnabled"), L"0");
  EXPECT_EQ(iniValue(L"Focus", L"DwellEnabled"), L"0");
  EXPECT_EQ(iniValue(L"Effect", L"SleepEnterMs"), L"18000");  // every key is written
  EXPECT_EQ(iniValue(L"Attention", L"ClickResidualMs"), L"6500");
  EXPECT_EQ(iniValue(L"General", L"FirstRunNotice"), L"1");

  // The running program holds the new values: the window opens with them.
  HWND again = open(kCmdEffectSettings, kEffectClass);
  ASSERT_TRUE(again);
  EXPECT_EQ(windowText(item(again, 3101)), L"2.5");
  EXPECT_EQ(windowText(item(again, 3113)), L"0.051");
  EXPECT_EQ(windowText(item(again, 3116)), L"3.33");
  EXPECT_EQ(windowText(item(again, 3119)), L"400");
  EXPECT_FALSE(checked(again, 3107));
  EXPECT_FALSE(checked(again, 3102));
  PostMessageW(again, WM_CLOSE, 0, 0);  // the close box: nothing saved
  ASSERT_TRUE(waitClosed(again));
  EXPECT_EQ(logCount("Effect settings save accepted"), 1);
}

TEST_F(SettingsWindowsTest, AValidAtmosphereSaveUpdatesTheIniAndTheRunningProgramThenCloses) {
  start(kAtmosphereIni);
  HWND w = open(kCmdAtmosphereSettings, kAtmosphereClass);
  ASSERT_TRUE(w);
  SendMessageW(item(w, 3201), CB_SETCURSEL, 3, 0);
  type(w, 3203, L"20");
  type(w, 3204, L"30");
  type(w, 3216, L"12.5");
  type(w, 3205, L"50");
  type(w, 3206, L"22");
  type(w, 3207, L"100");
  type(w, 3208, L"0");
  type(w, 3210, L"110");
  type(w, 3211, L"14");
  type(w, 3212, L"22");
  type(w, 3213, L"92");
  click(w, 3202);  // deep sleep on
  click(w, 3209);  // scrub off
  ASSERT_TRUE(harness::waitUntil([&] { return checked(w, 3202) && !checked(w, 3209); }, 5000));
  click(w, 3214);
  ASSERT_TRUE(waitClosed(w));
  ASSERT_TRUE(harness::waitForLog(run_.logPath(), "Atmosphere settings save accepted", 5000));
  const auto tail = logFrom("Settings saved: ");
  ASSERT_EQ(tail.size(), 2u);
  EXPECT_EQ(tail[0],
            "Settings saved: preset=3 deep=on deepDelay=20000 deepFade=30000 wake=12500 darkness=0.50 fog=0.22 "
            "reveal=100.0/0.00 scrub=off radius=110.0 gain=0.14 hold=22000 strength=0.92");
  EXPECT_EQ(tail[1], "Atmosphere settings save accepted");
  EXPECT_EQ(iniValue(L"Atmosphere", L"Preset"), L"3");
  EXPECT_EQ(iniValue(L"Atmosphere", L"DeepEnabled"), L"1");
  EXPECT_EQ(iniValue(L"Atmosphere", L"WakeMs"), L"12500");
  EXPECT_EQ(iniValue(L"Atmosphere", L"DarknessX1000"), L"500");
  EXPECT_EQ(iniValue(L"Atmosphere", L"RevealStrengthX1000"), L"0");
  EXPECT_EQ(iniValue(L"Scrub", L"Enabled"), L"0");
  EXPECT_EQ(iniValue(L"Scrub", L"GainX1000"), L"140");
  EXPECT_EQ(iniValue(L"Focus", L"ResidualMs"), L"3800");

  HWND again = open(kCmdAtmosphereSettings, kAtmosphereClass);
  ASSERT_TRUE(again);
  EXPECT_EQ(SendMessageW(item(again, 3201), CB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(windowText(item(again, 3205)), L"50.0");
  EXPECT_EQ(windowText(item(again, 3216)), L"12.5");
  EXPECT_FALSE(checked(again, 3209));
  click(again, 3215);
  ASSERT_TRUE(waitClosed(again));
  EXPECT_EQ(logCount("Atmosphere settings save accepted"), 1);
}

TEST_F(SettingsWindowsTest, OpeningAnOpenWindowAgainRaisesIt) {
  start("[General]\r\nFirstRunNotice=1\r\n");
  HWND effect = open(kCmdEffectSettings, kEffectClass);
  ASSERT_TRUE(effect);
  HWND atmosphere = open(kCmdAtmosphereSettings, kAtmosphereClass);
  ASSERT_TRUE(atmosphere);
  ASSERT_TRUE(harness::waitUntil([&] { return GetForegroundWindow() == atmosphere; }, 5000));

  PostMessageW(overlay_, WM_COMMAND, kCmdEffectSettings, 0);
  EXPECT_TRUE(harness::waitUntil([&] { return GetForegroundWindow() == effect; }, 5000));
  PostMessageW(overlay_, WM_COMMAND, kCmdAtmosphereSettings, 0);
  EXPECT_TRUE(harness::waitUntil([&] { return GetForegroundWindow() == atmosphere; }, 5000));
  Sleep(200);
  EXPECT_EQ(harness::findWindow(kEffectClass, program_.pid()), effect);
  EXPECT_EQ(harness::findWindow(kAtmosphereClass, program_.pid()), atmosphere);
  EXPECT_EQ(logCount("Settings window opened"), 1);
  EXPECT_EQ(logCount("Atmosphere settings opened"), 1);

  // Once closed, the next command opens a new window.
  PostMessageW(effect, WM_CLOSE, 0, 0);
  ASSERT_TRUE(waitClosed(effect));
  HWND reopened = open(kCmdEffectSettings, kEffectClass);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(logCount("Settings window opened"), 2);
}

namespace {

void pressKey(WORD vk, bool shift = false) {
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

int focusedId(HWND window) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) || !info.hwndFocus) return -1;
  return GetParent(info.hwndFocus) == window ? GetDlgCtrlID(info.hwndFocus) : -1;
}

bool waitFocus(HWND window, int id) {
  return harness::waitUntil([&] { return focusedId(window) == id; }, 3000);
}

struct KeyboardCase {
  const char* name;
  WPARAM command;
  const wchar_t* cls;
  std::vector<int> tabOrder;  // from the first field round to it again
  int firstField;
  const wchar_t* badText;
  const wchar_t* message;
  const char* accepted;
};

}  // namespace

TEST_F(SettingsWindowsTest, TheKeyboardWorksBothWindowsLikeDialogs) {
  start("[General]\r\nFirstRunNotice=1\r\n");
  const KeyboardCase cases[] = {
      {"effect", kCmdEffectSettings, kEffectClass,
       {3101, 3113, 3114, 3115, 3116, 3120, 3117, 3118, 3119, 3102, 3103, 3104, 3107, 3108, 3109, 3110, 3111, 3112,
        3105, 3106, 3101},
       3101, L"x", kResidualMessage, "Effect settings save accepted"},
      {"atmosphere", kCmdAtmosphereSettings, kAtmosphereClass,
       {3201, 3202, 3203, 3204, 3216, 3205, 3206, 3207, 3208, 3209, 3210, 3211, 3212, 3213, 3214, 3215, 3201},
       3203, L"0.5", kDeepMessage, "Atmosphere settings save accepted"},
  };
  int saves = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = open(c.command, c.cls);
    ASSERT_TRUE(w);
    ASSERT_TRUE(harness::waitUntil([&] { return GetForegroundWindow() == w; }, 5000));
    // Activation puts the focus on the first control; Tab walks every field,
    // box, list and button and comes round again; Shift+Tab goes back.
    ASSERT_TRUE(waitFocus(w, c.tabOrder[0])) << "focus on " << focusedId(w);
    for (size_t i = 1; i < c.tabOrder.size(); ++i) {
      pressKey(VK_TAB);
      ASSERT_TRUE(waitFocus(w, c.tabOrder[i])) << "after Tab no. " << i << " focus on " << focusedId(w);
    }
    pressKey(VK_TAB, true);
    ASSERT_TRUE(waitFocus(w, c.tabOrder[c.tabOrder.size() - 2]));

    // Esc is Cancel.
    pressKey(VK_ESCAPE);
    ASSERT_TRUE(waitClosed(w));

    // Enter is Save, wherever the Save button lies: a bad value warns, a good
    // one is saved and closes the window.
    w = open(c.command, c.cls);
    ASSERT_TRUE(w);
    ASSERT_TRUE(harness::waitUntil([&] { return GetForegroundWindow() == w; }, 5000));
    while (focusedId(w) != c.firstField) {
      pressKey(VK_TAB);
      ASSERT_TRUE(harness::waitUntil([&] { return focusedId(w) != -1; }, 3000));
      Sleep(30);
    }
    type(w, c.firstField, c.badText);
    pressKey(VK_RETURN);
    auto box = harness::waitForMessageBox(program_.pid(), L"Halcyra", 10000);
    ASSERT_TRUE(box) << "Enter did not press Save";
    EXPECT_EQ(box->text, c.message);
    harness::pressButton(*box, IDOK);
    ASSERT_TRUE(harness::waitUntil([&] { return !IsWindow(box->window); }, 5000));
    // Typed keys still reach the field.
    ASSERT_TRUE(harness::waitUntil([&] { return GetForegroundWindow() == w; }, 5000));
    ASSERT_TRUE(waitFocus(w, c.firstField));
    type(w, c.firstField, L"");
    pressKey('2');
    ASSERT_TRUE(harness::waitUntil([&] { return windowText(item(w, c.firstField)) == L"2"; }, 3000))
        << narrow(windowText(item(w, c.firstField)));
    pressKey(VK_RETURN);
    ASSERT_TRUE(waitClosed(w));
    ASSERT_TRUE(harness::waitForLog(run_.logPath(), c.accepted, 5000));
    ++saves;
  }
  EXPECT_EQ(iniValue(L"Focus", L"ResidualMs"), L"2000");
  EXPECT_EQ(iniValue(L"Atmosphere", L"DeepDelayMs"), L"2000");
  EXPECT_EQ(saves, 2);
}

TEST_F(SettingsWindowsTest, OnASmallScreenTheEffectWindowKeepsItsCaptionOnScreen) {
  start("[General]\r\nFirstRunNotice=1\r\n");
  HWND w = open(kCmdEffectSettings, kEffectClass);
  ASSERT_TRUE(w);
  RECT work = {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  ASSERT_LT(work.bottom - work.top, 905) << "this test needs a work area lower than the window";
  RECT r = {};
  GetWindowRect(w, &r);
  EXPECT_EQ(r.top, work.top);
  EXPECT_GE(r.left, work.left);
  EXPECT_LE(r.right, work.right);
  // The caption can be grabbed: the point just inside its top edge is the
  // window's caption.
  const POINT caption{(r.left + r.right) / 2, r.top + GetSystemMetrics(SM_CYSMCAPTION) / 2 + 1};
  EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)), HTCAPTION);
}

namespace {

// Switches the virtual desktop to another size for the life of the object.
class ScreenSize {
 public:
  ScreenSize(DWORD width, DWORD height) {
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    changed_ = ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
  }
  ~ScreenSize() {
    if (changed_) ChangeDisplaySettingsW(nullptr, 0);
  }
  bool changed() const { return changed_; }

 private:
  bool changed_ = false;
};

}  // namespace

TEST_F(SettingsWindowsTest, OnATallScreenTheWholeEffectWindowShows) {
  ScreenSize tall(1920, 1080);
  ASSERT_TRUE(tall.changed()) << "the virtual desktop did not take 1920 x 1080";
  ASSERT_TRUE(harness::waitUntil([] { return GetSystemMetrics(SM_CYSCREEN) == 1080; }, 5000));
  start(kEffectIni);
  HWND w = open(kCmdEffectSettings, kEffectClass);
  ASSERT_TRUE(w);
  RECT r = {};
  GetWindowRect(w, &r);
  EXPECT_EQ(r.bottom - r.top, 905);
  RECT save = {};
  GetWindowRect(item(w, 3105), &save);
  EXPECT_LE(save.bottom, r.bottom);
  Sleep(300);
  EXPECT_TRUE(settings_test::saveScreenPng(RECT{0, 0, 1920, 1080}, screenshotPath(L"effect-settings-1920x1080.png")));
}
