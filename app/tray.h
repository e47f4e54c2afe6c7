// Tray icon, menu commands, the emergency hide and the lid switch.
#pragma once

#include <cstdint>

// Adds the notification-area icon, kept in appShell.trayIcon for its removal.
void addTrayIcon();
void removeTrayIcon();

// A menu command; false when the id is not a command (the message is passed on).
bool handleCommand(uint32_t id);
// A tray notification (the mouse message); false when it is not handled.
bool handleTrayNotification(uint32_t mouseMessage);
// WM_POWERBROADCAST: the lid-switch power setting.
void handlePowerBroadcast(uintptr_t wParam, intptr_t lParam);
// Hotkey 102.
void emergencyHideOverlay();
