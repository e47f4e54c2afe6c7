// Where window messages become commands: WM_COMMAND, WM_HOTKEY and the
// lid's power notifications; and the update command, which starts a program.
#pragma once

#include <cstdint>

// A menu command; false when the id is not a command (the message is passed on).
bool handleCommand(uint32_t id);
// A hotkey of the overlay window; false when the id is not one of ours.
bool handleHotkey(uintptr_t id);
// WM_POWERBROADCAST: the lid-switch power setting.
void handlePowerBroadcast(uintptr_t wParam, intptr_t lParam);
// True when the process runs with a package identity; asked anew each time.
bool isPackagedApp();
// The update command: the Store when packaged, else the updater beside the
// program, started with an empty command line and not waited for.
void launchUpdate();
