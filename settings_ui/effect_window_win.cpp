/*
 * Builds the effect settings window on the shared settings-window code, with the same split as the
 * atmosphere window. This file's kind names the class, size, ids and log lines, the form groups
 * behind the numeric boxes, readChoices for the two switches, and applyEffectForm. Sections stack
 * top to bottom at fixed positions, and each edit box starts with its setting's current value.
 */
#include "settings_ui/effect_window_win.h"

#include "base/settings.h"
#include "settings_ui/forms.h"
#include "settings_ui/rows_win.h"
#include "settings_ui/settings_window_win.h"

namespace {

// A section heading, at the same x of 24 as the row labels.
void textLine(HWND window, const wchar_t* text, int y) {
  createChild(window, L"STATIC", text, 0, 0, 24, y, 500, 24, 0);
}

// Each row is a 235-wide label at x 24 and a bordered, auto-scrolling edit box at x 270. The box
// starts 4 px above its label. It is filled only when `id` is one of effectFormGroups.
void row(HWND window, int id, const wchar_t* label, int y) {
  createChild(window, L"STATIC", label, 0, 0, 24, y, 235, 24, 0);
  createChild(window, L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 270, y - 4, 100, 28, id);
  if (const FormField* field = findFormField(effectFormGroups(), id)) fillEdit(window, *field, settings);
}

// Only the starting state is set here; an auto check box flips itself on a click.
void checkBox(HWND window, int id, const wchar_t* text, int y, int width, bool checked) {
  HWND box = createChild(window, L"BUTTON", text, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 24, y, width, 26, id);
  SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Each section is a heading with rows 34 px apart beneath it, and 44 px separate a section's last
// row from the next heading. Moving one row means shifting everything below it, down to the
// buttons at 826.
void createControls(HWND window) {
  textLine(window, L"普通 Focus", 18);
  row(window, IdcResidual, L"普通移动残留（秒）", 48);
  row(window, IdcFocusIn, L"Focus 淡入时间（秒）", 82);
  row(window, IdcFocusOut, L"Focus 淡出时间（秒）", 116);
  row(window, IdcNormalRange, L"普通模糊扩散距离（px）", 150);
  row(window, IdcNormalMaxBlur, L"普通最远模糊强度（1–9.5）", 184);
  row(window, IdcSemanticExtraRange, L"语义目标附加扩散（px）", 218);
  textLine(window, L"窗口层级", 262);
  row(window, IdcWindowInnerBlur, L"窗口内最远模糊强度", 292);
  row(window, IdcWindowOuterBlur, L"窗口外模糊强度", 326);
  row(window, IdcWindowEdgeFeather, L"窗口边缘过渡（px）", 360);
  textLine(window, L"持续关注", 404);
  checkBox(window, IdcDwellEnabled, L"启用持续关注强化", 434, 210, settings.dwellEnabled);
  row(window, IdcDwellThreshold, L"判定持续关注（秒）", 470);
  row(window, IdcDwellResidual, L"持续关注基础恢复（秒）", 504);
  textLine(window, L"静止休眠 · 云层空洞", 548);
  checkBox(window, IdcSleepEnabled, L"启用静止休眠", 578, 190, settings.sleepEnabled);
  row(window, IdcSleepDelay, L"鼠标静止进入时间（秒）", 614);
  row(window, IdcSleepStatic, L"画面静止确认时间（秒）", 648);
  row(window, IdcSleepRadius, L"云洞中心清晰半径（px）", 682);
  row(window, IdcSleepRange, L"云层扩散距离（px）", 716);
  row(window, IdcSleepMaxBlur, L"休眠最远模糊强度（1–9.5）", 750);
  textLine(window, L"云洞中心保持清晰，边缘以不规则云层渐变到强模糊；保存后立即生效。", 788);
  createChild(window, L"BUTTON", L"保存", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 350, 826, 86, 30, IdcEffectSave);
  createChild(window, L"BUTTON", L"取消", BS_PUSHBUTTON | WS_TABSTOP, 0, 450, 826, 86, 30, IdcEffectCancel);
}

// Only the two switches are read here. The number boxes are read through effectFormGroups, which
// the kind carries.
void readChoices(HWND window, Settings& form) {
  form.dwellEnabled = isChecked(window, IdcDwellEnabled);
  form.sleepEnabled = isChecked(window, IdcSleepEnabled);
}

// Unlike the atmosphere kind, this kind logs both a failed class registration and a failed window
// creation.
const SettingsWindowKind effectWindowKind = {
    .className = L"HalcyraSettingsWindow",
    .title = L"Halcyra · 效果设置",
    .width = EffectWindowWidth,
    .height = EffectWindowHeight,
    .windowProc = effectSettingsWndProc,
    .handle = &SettingsWindows::effectWindow,
    .saveId = IdcEffectSave,
    .cancelId = IdcEffectCancel,
    .openedLine = "Settings window opened",
    .savedLine = "Effect settings save accepted",
    .registrationFailedLine = "Settings window class registration failed",
    .createFailedLine = "Settings window create failed",
    .createControls = createControls,
    .formGroups = effectFormGroups,
    .readChoices = readChoices,
    .apply = applyEffectForm,
};

}  // namespace

LRESULT CALLBACK effectSettingsWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return settingsWindowMessage(effectWindowKind, window, message, wParam, lParam);
}

void openEffectSettingsWindow(void* appIcon) { openSettingsWindow(effectWindowKind, appIcon); }
