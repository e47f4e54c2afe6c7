/*
 * Builds the atmosphere and scrub settings window on the shared settings-window code, which both
 * the window procedure and the open call hand this file's kind to. The kind names the class,
 * title, size and control ids, the form groups that the numeric boxes map to, readChoices for the
 * preset list and the two check boxes, and applyAtmosphereForm for taking a read form into the
 * live settings. Controls are laid out top to bottom at fixed y positions, and each edit box is
 * filled from the global settings through its form field.
 */
#include "settings_ui/atmosphere_window_win.h"

#include <initializer_list>

#include "base/settings.h"
#include "settings_ui/forms.h"
#include "settings_ui/rows_win.h"
#include "settings_ui/settings_window_win.h"

namespace {

// A label and an edit box with control id `id`. The box is filled from the global settings only
// when `id` belongs to one of atmosphereFormGroups; otherwise it is left as created.
void row(HWND window, int id, const wchar_t* label, int y) {
  createLabel(window, label, y);
  createEditControl(window, id, y);
  if (const FormField* field = findFormField(atmosphereFormGroups(), id)) fillEdit(window, *field, settings);
}

// An auto check box toggles itself on a click, so only its starting state is set here, from the
// matching setting.
void checkBox(HWND window, int id, const wchar_t* text, int y, int width, bool checked) {
  HWND box = createChild(window, L"BUTTON", text, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 20, y, width, 26, id);
  SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void createControls(HWND window) {
  createChild(window, L"STATIC", L"休眠视觉预设", 0, 0, 20, 20, 225, 24, 0);
  // The order of the list items is the preset number. The first selection is settings.preset
  // itself, and readChoices maps the selected index back through presetFromSelection, which keeps
  // it within 0 to 3, one number per item.
  HWND presets = createChild(window, L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 255, 16, 210,
                             150, IdcPreset);
  for (const wchar_t* item : {L"雾气 Mist", L"黑白云洞 Mono", L"柔和渐变 Gradient", L"深夜暗幕 Night"}) {
    SendMessageW(presets, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  SendMessageW(presets, CB_SETCURSEL, settings.preset, 0);
  checkBox(window, IdcDeepEnabled, L"启用深休眠尾缀", 56, 200, settings.deepEnabled);
  // Rows sit 34 px apart. Each id must appear in atmosphereFormGroups, both to get its starting
  // value and to be read by the form groups.
  row(window, IdcDeepDelay, L"云洞后开始变暗（秒）", 94);
  row(window, IdcDeepFade, L"变暗/雾化渐变（秒）", 128);
  row(window, IdcWake, L"自然驱散恢复（秒）", 162);
  row(window, IdcDarkness, L"最终暗度（%）", 196);
  row(window, IdcFog, L"雾气量（%）", 230);
  row(window, IdcRevealRadius, L"云洞浅淡视野半径（px）", 264);
  row(window, IdcRevealStrength, L"浅淡视野保留（%）", 298);
  createChild(window, L"STATIC", L"鼠标来回擦亮", 0, 0, 20, 344, 440, 24, 0);
  checkBox(window, IdcScrubEnabled, L"启用反复滑动累积", 374, 210, settings.scrubEnabled);
  row(window, IdcScrubRadius, L"擦亮半径（px）", 412);
  row(window, IdcScrubGain, L"每次重复增长（%）", 446);
  row(window, IdcScrubMaxHold, L"最大保持（秒）", 480);
  row(window, IdcScrubStrength, L"最大擦亮强度（%）", 514);
  createChild(window, L"STATIC", L"轻移按自然速度恢复；快速来回晃动鼠标会累积驱散能量并加速回归 Focus。", 0, 0, 20, 556,
              465, 36, 0);
  // These two ids must match the kind's saveId and cancelId below. Save is created as the default
  // push button.
  createChild(window, L"BUTTON", L"保存", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 290, 604, 86, 30, IdcAtmosphereSave);
  createChild(window, L"BUTTON", L"取消", BS_PUSHBUTTON | WS_TABSTOP, 0, 390, 604, 86, 30, IdcAtmosphereCancel);
}

// Reads only the controls that are not edit boxes. CB_GETCURSEL gives -1 when nothing is selected,
// and presetFromSelection turns that into preset 0.
void readChoices(HWND window, Settings& form) {
  form.preset = presetFromSelection(SendDlgItemMessageW(window, IdcPreset, CB_GETCURSEL, 0, 0));
  form.deepEnabled = isChecked(window, IdcDeepEnabled);
  form.scrubEnabled = isChecked(window, IdcScrubEnabled);
}

// This window's failures stay silent: the tray command simply does nothing.
const SettingsWindowKind atmosphereWindowKind = {
    .className = L"HalcyraAtmosphereWindow",
    .title = L"Halcyra · 氛围与擦亮",
    .width = AtmosphereWindowWidth,
    .height = AtmosphereWindowHeight,
    .windowProc = atmosphereSettingsWndProc,
    .handle = &SettingsWindows::atmosphereWindow,
    .saveId = IdcAtmosphereSave,
    .cancelId = IdcAtmosphereCancel,
    .openedLine = "Atmosphere settings opened",
    .savedLine = "Atmosphere settings save accepted",
    .registrationFailedLine = nullptr,
    .createFailedLine = nullptr,
    .createControls = createControls,
    .formGroups = atmosphereFormGroups,
    .readChoices = readChoices,
    .apply = applyAtmosphereForm,
};

}  // namespace

// Every message goes to the shared handler together with this window's kind.
LRESULT CALLBACK atmosphereSettingsWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return settingsWindowMessage(atmosphereWindowKind, window, message, wParam, lParam);
}

void openAtmosphereSettingsWindow(void* appIcon) { openSettingsWindow(atmosphereWindowKind, appIcon); }
