// Tray icon, menu commands, the update command and the lid switch.
#pragma once

#include <cstdint>

// Adds the notification-area icon, kept in appShell.trayIcon for its removal.
void addTrayIcon();
void removeTrayIcon();

// Builds the tray menu as the state is now, shows it at the cursor and
// destroys it; the chosen item comes back as WM_COMMAND.
void showTrayMenu(void* window);
// A menu command; false when the id is not a command (the message is passed on).
bool handleCommand(uint32_t id);
// A tray notification (the mouse message); false when it is not handled.
bool handleTrayNotification(uint32_t mouseMessage);
// WM_POWERBROADCAST: the lid-switch power setting.
void handlePowerBroadcast(uintptr_t wParam, intptr_t lParam);
// True when the process runs with a package identity; asked anew each time.
bool isPackagedApp();
// The update command: the Store when packaged, else the updater beside the
// program, started with an empty command line and not waited for.
void launchUpdate();
