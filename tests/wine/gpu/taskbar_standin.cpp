// A stand-in for the taskbar lookup: Wine's own shell keeps a tray window for
// the whole session, so only a lookup the test steers lets a taskbar vanish
// and a new one appear.
#include "gpu/taskbar_win.h"
#include "standins.h"

HWND platformFindTaskbar() {
  standin::control.taskbarLookups += 1;
  return standin::control.taskbar;
}
