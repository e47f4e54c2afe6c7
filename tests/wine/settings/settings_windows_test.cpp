// The two settings windows of the real Halcyra.exe, opened by the tray
// commands 2201 and 2202 on a 1366 x 768 desktop: their controls, bad values,
// Save, Cancel, the keyboard and a second opening.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_png.h"
#include "settings_fixture.h"

using namespace settings_test;

// Opens the effect window from kEffectIni; its open log line must appear once, and checkWindow
// compares the caption and the numbers 590 and 905.
TEST_F(SettingsWindowsTest, EffectWindowShowsEveryControlFilledFromTheIni) {
  start(kEffectIni);
  HWND w = open(kCmdEffectSettings, kEffectClass);
  ASSERT_TRUE(w);
  EXPECT_EQ(logCount("Settings window opened"), 1);
  checkWindow(w, L"Halcyra · 效果设置", 590, 905);
  checkControls(w, kEffectControls);
  // BS_TYPEMASK keeps only the button-kind bits, so each check tells a checkbox from a push button
  // whatever other flags are set; 3105 is the default button Enter presses, 3106 the Cancel
  // button.
  const LONG button = BS_TYPEMASK;
  EXPECT_EQ(GetWindowLongW(item(w, 3102), GWL_STYLE) & button, BS_AUTOCHECKBOX);
  EXPECT_EQ(GetWindowLongW(item(w, 3107), GWL_STYLE) & button, BS_AUTOCHECKBOX);
  EXPECT_EQ(GetWindowLongW(item(w, 3105), GWL_STYLE) & button, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetWindowLongW(item(w, 3106), GWL_STYLE) & button, BS_PUSHBUTTON);
  EXPECT_FALSE(checked(w, 3102));  // DwellEnabled=0
  EXPECT_TRUE(checked(w, 3107));
  // Opening saves nothing.
  EXPECT_EQ(logCount("Effect settings save accepted"), 0);
  // The whole text is compared, so any rewrite that changes the file, even one that only reorders
  // keys, fails here.
  EXPECT_EQ(ini(), kEffectIni);

  Sleep(300);  // let the window paint before the picture is taken
  // The capture spans the whole screen, from the origin to the SM_CXSCREEN by SM_CYSCREEN size, so
  // the window is pictured in place on the desktop.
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
  // An ASSERT, so a shorter list stops the test before the loop asks for items that are not there.
  ASSERT_EQ(SendMessageW(presets, CB_GETCOUNT, 0, 0), 4);
  const wchar_t* items[] = {L"雾气 Mist", L"黑白云洞 Mono", L"柔和渐变 Gradient", L"深夜暗幕 Night"};
  for (int i = 0; i < 4; ++i) {
    // CB_GETLBTEXT copies without a size limit, so the buffer must hold the longest item plus its
    // terminator.
    wchar_t text[64] = {};
    SendMessageW(presets, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, items[i]);
  }
  // Index 2 is the third item; the save test shows that an index is stored as the same Preset
  // number.
  EXPECT_EQ(SendMessageW(presets, CB_GETCURSEL, 0, 0), 2);
  const LONG button = BS_TYPEMASK;
  EXPECT_EQ(GetWindowLongW(item(w, 3202), GWL_STYLE) & button, BS_AUTOCHECKBOX);
  EXPECT_EQ(GetWindowLongW(item(w, 3209), GWL_STYLE) & button, BS_AUTOCHECKBOX);
  // 3214 is Save and 3215 Cancel in this window.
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

// A trace label, the tray command and class that open the window, control ids with the texts typed
// into them in order, and the exact warning expected.
struct BadValue {
  const char* what;
  WPARAM command;
  const wchar_t* cls;
  std::vector<std::pair<int, std::wstring>> texts;
  const wchar_t* message;
};

// Each is compared exactly with the message box text, so a changed dash or punctuation mark fails
// the case.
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
  // Parsing rejects a trailing unit, an empty field and blanks alone, and only the first failing
  // group is reported: with two bad groups the earlier group's message wins, the atmosphere one
  // before the scrub one.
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
    // before keeps each original text in the order of c.texts, so the restore loop pairs them by
    // index.
    std::vector<std::wstring> before;
    for (const auto& [id, text] : c.texts) {
      before.push_back(windowText(item(w, id)));
      type(w, id, text);
    }
    click(w, c.command == kCmdEffectSettings ? 3105 : 3214);
    // Waits up to ten seconds for a box titled Halcyra in the program's process.
    auto box = harness::waitForMessageBox(program_.pid(), L"Halcyra", 10000);
    ASSERT_TRUE(box) << "no warning";
    EXPECT_EQ(box->text, c.message);
    // The box is owned by the settings window itself, not by the tray or the desktop.
    EXPECT_EQ(GetWindow(box->window, GW_OWNER), w);
    // A warning icon and the OK button alone.
    bool icon = false;
    // Class names are lowered before comparing, and SS_TYPEMASK isolates the static's kind so only
    // an icon static counts.
    for (const auto& ctl : childControls(box->window)) {
      if (lower(ctl.className) == L"static" && (ctl.style & SS_TYPEMASK) == SS_ICON) icon = true;
    }
    EXPECT_TRUE(icon);
    EXPECT_TRUE(GetDlgItem(box->window, IDOK));
    EXPECT_FALSE(GetDlgItem(box->window, IDCANCEL));
    EXPECT_FALSE(GetDlgItem(box->window, IDYES));
    harness::pressButton(*box, IDOK);
    // Waits for the box to be destroyed so the checks below see the settings window after the
    // warning, not while it is still modal.
    ASSERT_TRUE(harness::waitUntil([&] { return !IsWindow(box->window); }, 5000));
    // Nothing assigned or saved, the window open with the texts as typed.
    EXPECT_TRUE(IsWindow(w));
    // Texts stay exactly as typed, "3.8s" or blanks included, so they can be corrected in place.
    for (const auto& [id, text] : c.texts) EXPECT_EQ(windowText(item(w, id)), text);
    EXPECT_EQ(ini(), iniBefore);
    EXPECT_EQ(logCount("Effect settings save accepted") + logCount("Atmosphere settings save accepted"), 0);
    // The texts corrected, the next Save would pass; Cancel leaves all as it was.
    for (size_t i = 0; i < c.texts.size(); ++i) type(w, c.texts[i].first, before[i]);
    // Cancel is 3106 or 3215; closing here lets the next case open a fresh window by its command.
    click(w, c.command == kCmdEffectSettings ? 3106 : 3215);
    ASSERT_TRUE(waitClosed(w));
  }
  EXPECT_EQ(ini(), iniBefore);
  // No "Settings saved: " summary line was logged by any case.
  EXPECT_TRUE(logFrom("Settings saved: ").empty());
}

// Saves valid values; the INI and a reopened window must show them in their stored units and
// rounding.
TEST_F(SettingsWindowsTest, AValidEffectSaveUpdatesTheIniAndTheRunningProgramThenCloses) {
  start(kEffectIni);
  HWND w = open(kCmdEffectSettings, kEffectClass);
  ASSERT_TRUE(w);
  type(w, 3101, L"2.5");
  // 0.0505 s is 50.5 ms, stored as FocusInMs=51 and shown again as 0.051.
  type(w, 3113, L"0.0505");  // 50.5 ms, rounded away from zero
  // Surrounding blanks are trimmed; 3.333 is stored as NormalMaxBlurX100=333 and reopens as 3.33.
  type(w, 3116, L" 3.333 ");
  type(w, 3110, L"10.5");    // kept with its fraction, saved rounded
  type(w, 3119, L"400");
  click(w, 3107);  // sleep off; dwell stays off
  // Waits for the box to clear so Save cannot read the sleep state before the click is handled.
  ASSERT_TRUE(harness::waitUntil([&] { return !checked(w, 3107); }, 5000));
  click(w, 3105);
  ASSERT_TRUE(waitClosed(w));
  ASSERT_TRUE(harness::waitForLog(run_.logPath(), "Effect settings save accepted", 5000));
  // logFrom returns the log from the first "Settings saved: " line; only that summary and then the
  // accepted line may follow the save.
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
  // The new window fills from the running program's values, so it shows the stored, rounded
  // numbers, not the typed ones.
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

// Every atmosphere field is changed and both boxes toggled, with the save summary checked as a
// whole line.
TEST_F(SettingsWindowsTest, AValidAtmosphereSaveUpdatesTheIniAndTheRunningProgramThenCloses) {
  start(kAtmosphereIni);
  HWND w = open(kCmdAtmosphereSettings, kAtmosphereClass);
  ASSERT_TRUE(w);
  // CB_SETCURSEL sends no selection-change notification, so the new preset counts only if Save
  // reads the combo box itself.
  SendMessageW(item(w, 3201), CB_SETCURSEL, 3, 0);
  type(w, 3203, L"20");
  type(w, 3204, L"30");
  type(w, 3216, L"12.5");
  // 50 is a percentage: darkness=0.50 in the summary, DarknessX1000=500 in the INI and 50.0 when
  // the window reopens.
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
  // Seconds become milliseconds (20, 30, 12.5, 22 to 20000, 30000, 12500, 22000), percentages
  // become fractions (22, 14, 92 to 0.22, 0.14, 0.92), and 3207 and 3208 form reveal=100.0/0.00.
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

// A command for an open settings window brings that window forward instead of creating another,
// for each window on its own.
TEST_F(SettingsWindowsTest, OpeningAnOpenWindowAgainRaisesIt) {
  start("[General]\r\nFirstRunNotice=1\r\n");
  HWND effect = open(kCmdEffectSettings, kEffectClass);
  ASSERT_TRUE(effect);
  HWND atmosphere = open(kCmdAtmosphereSettings, kAtmosphereClass);
  ASSERT_TRUE(atmosphere);
  ASSERT_TRUE(harness::waitUntil([&] { return GetForegroundWindow() == atmosphere; }, 5000));

  // The command is posted straight to overlay_, so only the change of foreground window is
  // awaited.
  PostMessageW(overlay_, WM_COMMAND, kCmdEffectSettings, 0);
  EXPECT_TRUE(harness::waitUntil([&] { return GetForegroundWindow() == effect; }, 5000));
  PostMessageW(overlay_, WM_COMMAND, kCmdAtmosphereSettings, 0);
  EXPECT_TRUE(harness::waitUntil([&] { return GetForegroundWindow() == atmosphere; }, 5000));
  Sleep(200);
  // Each class still finds the first handle and each open log line stays at one, so no second
  // window was made.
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

// tabOrder ends with its first entry again; firstField, badText and message set up the warning
// that Enter triggers, and accepted is the log line of the final save.
struct KeyboardCase {
  const char* name;
  WPARAM command;
  const wchar_t* cls;
  std::vector<int> tabOrder;  // from the first field round to it again
  bool scrolls;               // lower than its layout on this desktop
  int firstField;
  const wchar_t* badText;
  const wchar_t* message;
  const char* accepted;
};

}  // namespace

TEST_F(SettingsWindowsTest, TheKeyboardWorksBothWindowsLikeDialogs) {
  start("[General]\r\nFirstRunNotice=1\r\n");
  // Typing 2 into each first field afterwards stores 2000 ms for both ResidualMs and DeepDelayMs.
  const KeyboardCase cases[] = {
      {"effect", kCmdEffectSettings, kEffectClass, kEffectTabOrder, true, 3101, L"x", kResidualMessage,
       "Effect settings save accepted"},
      {"atmosphere", kCmdAtmosphereSettings, kAtmosphereClass, kAtmosphereTabOrder, false, 3203, L"0.5", kDeepMessage,
       "Atmosphere settings save accepted"},
  };
  int saves = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = open(c.command, c.cls);
    ASSERT_TRUE(w);
    // Key presses go to the foreground window, so each run waits until the settings window holds
    // it.
    ASSERT_TRUE(harness::waitUntil([&] { return GetForegroundWindow() == w; }, 5000));
    // The keys work alike in a window that scrolls and in one that does not.
    EXPECT_EQ((GetWindowLongW(w, GWL_STYLE) & WS_VSCROLL) != 0, c.scrolls);
    // Activation puts the focus on the first control; Tab walks every field,
    // box, list and button and comes round again; Shift+Tab goes back.
    ASSERT_TRUE(waitFocus(w, c.tabOrder[0])) << "focus on " << focusedId(w);
    for (size_t i = 1; i < c.tabOrder.size(); ++i) {
      pressKey(VK_TAB);
      ASSERT_TRUE(waitFocus(w, c.tabOrder[i])) << "after Tab no. " << i << " focus on " << focusedId(w);
    }
    pressKey(VK_TAB, true);
    // As the last entry is the first field again, Shift+Tab from there lands on the entry before
    // it.
    ASSERT_TRUE(waitFocus(w, c.tabOrder[c.tabOrder.size() - 2]));

    // Esc is Cancel.
    pressKey(VK_ESCAPE);
    ASSERT_TRUE(waitClosed(w));

    // Enter is Save, wherever the Save button lies: a bad value warns, a good
    // one is saved and closes the window.
    w = open(c.command, c.cls);
    ASSERT_TRUE(w);
    ASSERT_TRUE(harness::waitUntil([&] { return GetForegroundWindow() == w; }, 5000));
    // Tabs until the focus reaches the field to edit, each step waiting until focusedId reports a
    // control and pausing 30 ms.
    while (focusedId(w) != c.firstField) {
      pressKey(VK_TAB);
      ASSERT_TRUE(harness::waitUntil([&] { return focusedId(w) != -1; }, 3000));
      Sleep(30);
    }
    type(w, c.firstField, c.badText);
    // The focus is in an edit field, not on Save, so Enter must press Save from there.
    pressKey(VK_RETURN);
    auto box = harness::waitForMessageBox(program_.pid(), L"Halcyra", 10000);
    ASSERT_TRUE(box) << "Enter did not press Save";
    EXPECT_EQ(box->text, c.message);
    harness::pressButton(*box, IDOK);
    ASSERT_TRUE(harness::waitUntil([&] { return !IsWindow(box->window); }, 5000));
    // Typed keys still reach the field.
    ASSERT_TRUE(harness::waitUntil([&] { return GetForegroundWindow() == w; }, 5000));
    ASSERT_TRUE(waitFocus(w, c.firstField));
    // The field is emptied by type, then 2 is sent as a real key press, so keystrokes must reach
    // the edit after the warning closed.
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
