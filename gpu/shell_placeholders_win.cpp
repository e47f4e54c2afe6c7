// Placeholders for two definitions of the application shell that the
// compositor glue links against, until the shell's own land: delete this
// file when app/ defines `settings` and `hideOverlay`.
#include <windows.h>

#include "app/app_shell.h"
#include "app/log.h"
#include "app/settings.h"

Settings settings;

void hideOverlay() {
  ShowWindow(static_cast<HWND>(appShell.overlayWindow), SW_HIDE);
  appShell.overlayVisible = false;
  writeLog("Overlay hidden");
}
