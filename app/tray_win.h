// The notification-area icon and its menu.
#pragma once

#include <cstdint>

// Adds the notification-area icon, kept in appShell.trayIcon for its removal.
void addTrayIcon();
void removeTrayIcon();

// Builds the tray menu as the state is now, shows it at the cursor and
// destroys it; the chosen item comes back as WM_COMMAND.
void showTrayMenu(void* window);
// A tray notification (the mouse message): the menu, or the focus toggle on
// a double click; false when it is not handled.
bool handleTrayNotification(uint32_t mouseMessage);
