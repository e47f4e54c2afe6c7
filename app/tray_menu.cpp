/*
 * Maps tray command ids to actions and builds the tray menu's entries from the settings, the focus
 * state and whether the app is packaged. It also sorts the tray icon's mouse messages. Two preset
 * tables serve both directions: trayCommandFor looks ids up in them, and buildTrayMenu lists them
 * as submenu items, checking the entry whose value matches the current setting.
 */
#include "app/tray_menu.h"

#include "base/settings.h"

namespace {

// One residual choice: its command id, its duration in milliseconds and its menu label.
struct ResidualPreset {
  uint16_t id;
  uint32_t ms;
  const wchar_t* text;
};
// The dots are U+00B7 with a blank on each side.
constexpr ResidualPreset ResidualPresets[] = {
    {CmdResidualShort, 800, L"短 · 0.8 秒"},
    {CmdResidualStandard, 1800, L"标准 · 1.8 秒"},
    {CmdResidualSlow, 3000, L"慢 · 3.0 秒"},
    {CmdResidualSlower, 4500, L"很慢 · 4.5 秒"},
    {CmdResidualSlowest, 6000, L"极慢 · 6.0 秒"},
};

// One atmosphere choice: its command id, the value stored in Settings::preset, and its label.
struct AtmospherePreset {
  uint16_t id;
  uint32_t preset;
  const wchar_t* text;
};
constexpr AtmospherePreset AtmospherePresets[] = {
    {CmdPresetMist, 0, L"雾气"},
    {CmdPresetMono, 1, L"黑白云洞"},
    {CmdPresetGradient, 2, L"柔和渐变"},
    {CmdPresetNight, 3, L"深夜暗幕"},
};

// Builds a plain clickable entry, left unchecked unless asked otherwise.
TrayMenuEntry item(uint16_t id, const wchar_t* text, bool checked = false) {
  TrayMenuEntry e;
  e.kind = TrayMenuEntry::Item;
  e.id = id;
  e.text = text;
  e.checked = checked;
  return e;
}

}  // namespace

TrayCommand trayCommandFor(uint32_t id) {
  switch (id) {
    case CmdToggleFocus:
      return {TrayAction::ToggleFocus, 0};
    case CmdLidTest:
      return {TrayAction::LidTest, 0};
    case CmdExit:
      return {TrayAction::Exit, 0};
    case CmdUpdate:
      return {TrayAction::Update, 0};
    case CmdEffectSettings:
      return {TrayAction::EffectSettings, 0};
    case CmdAtmosphereSettings:
      return {TrayAction::AtmosphereSettings, 0};
    default:
      break;
  }
  // Ids outside the fixed commands are searched in the tables; for example, CmdResidualSlow yields
  // ResidualPreset carrying 3000.
  for (const ResidualPreset& r : ResidualPresets) {
    if (id == r.id) return {TrayAction::ResidualPreset, r.ms};
  }
  for (const AtmospherePreset& a : AtmospherePresets) {
    if (id == a.id) return {TrayAction::AtmospherePreset, a.preset};
  }
  // An id found nowhere gives a value-initialised TrayCommand.
  return {};
}

std::vector<TrayMenuEntry> buildTrayMenu(const Settings& s, bool focusOn, bool packaged) {
  std::vector<TrayMenuEntry> menu;
  // Two blanks before the parenthesis. The text names Alt+Space even when
  // the hotkey had to fall back to Ctrl+Alt+F.
  menu.push_back(item(CmdToggleFocus, L"鼠标聚焦  (Alt + Space)", focusOn));
  menu.push_back(item(CmdLidTest, L"测试开盖 GPU 模糊"));

  TrayMenuEntry residual;
  residual.kind = TrayMenuEntry::SubMenu;
  residual.text = L"视野残留";
  // Only an exact match is checked, so a residualMs outside the table, such as 2000, leaves every
  // entry unchecked.
  for (const ResidualPreset& r : ResidualPresets) residual.items.push_back(item(r.id, r.text, s.residualMs == r.ms));
  menu.push_back(residual);

  TrayMenuEntry presets;
  presets.kind = TrayMenuEntry::SubMenu;
  presets.text = L"休眠视觉预设";
  // The same exact-match rule applies to the preset; a value outside 0 to 3 checks no entry.
  for (const AtmospherePreset& a : AtmospherePresets) presets.items.push_back(item(a.id, a.text, s.preset == a.preset));
  menu.push_back(presets);

  menu.push_back(item(CmdEffectSettings, L"效果设置…"));
  menu.push_back(item(CmdAtmosphereSettings, L"氛围与擦亮设置…"));
  // Only the label changes with packaging; the command id stays CmdUpdate either way.
  menu.push_back(item(CmdUpdate, packaged ? L"Microsoft Store 更新…" : L"检查更新…"));
  TrayMenuEntry separator;
  separator.kind = TrayMenuEntry::Separator;
  menu.push_back(separator);
  menu.push_back(item(CmdExit, L"退出 Halcyra"));
  return menu;
}

// A right-button release and the keyboard's menu key both open the menu; every other message is
// passed on.
TrayNotification classifyTrayNotification(uint32_t mouseMessage) {
  switch (mouseMessage) {
    case 0x0205:  // WM_RBUTTONUP
    case 0x007B:  // WM_CONTEXTMENU, the keyboard's menu key
      return TrayNotification::ShowMenu;
    case 0x0203:  // WM_LBUTTONDBLCLK
      return TrayNotification::ToggleFocus;
    default:
      return TrayNotification::PassOn;
  }
}
