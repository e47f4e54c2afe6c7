// The tray menu's content and commands, as data: the glue only turns the
// entries into a popup menu and runs the action a command names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Settings;

// Command ids, carried in the low word of WM_COMMAND's wParam.
enum TrayCommandId : uint16_t {
  CmdToggleFocus = 2001,
  CmdLidTest = 2002,
  CmdExit = 2003,
  CmdUpdate = 2005,
  CmdResidualShort = 2101,
  CmdResidualStandard = 2102,
  CmdResidualSlow = 2103,
  CmdResidualSlower = 2104,
  CmdResidualSlowest = 2105,
  CmdEffectSettings = 2201,
  CmdAtmosphereSettings = 2202,
  CmdPresetMist = 2301,
  CmdPresetMono = 2302,
  CmdPresetGradient = 2303,
  CmdPresetNight = 2304,
};

enum class TrayAction {
  None,               // not a command: the message is passed on
  ToggleFocus,
  LidTest,
  Exit,
  Update,
  ResidualPreset,     // value = residual in ms
  EffectSettings,
  AtmosphereSettings,
  AtmospherePreset,   // value = preset 0..3
};

struct TrayCommand {
  TrayAction action = TrayAction::None;
  uint32_t value = 0;
};

// What the command id asks for; TrayAction::None for an id that is not one.
TrayCommand trayCommandFor(uint32_t id);

// One entry of a popup menu. A sub-menu entry carries its items; a separator
// has neither id nor text.
struct TrayMenuEntry {
  enum Kind { Item, SubMenu, Separator };
  Kind kind = Item;
  uint16_t id = 0;
  std::wstring text;
  bool checked = false;
  std::vector<TrayMenuEntry> items;
};

// The main menu as it must look now: checks from focus, residualMs and preset,
// the update text from whether the program runs packaged.
std::vector<TrayMenuEntry> buildTrayMenu(const Settings& s, bool focusOn, bool packaged);

// What a tray notification (the mouse message in lParam) asks for.
enum class TrayNotification { PassOn, ShowMenu, ToggleFocus };
TrayNotification classifyTrayNotification(uint32_t mouseMessage);
