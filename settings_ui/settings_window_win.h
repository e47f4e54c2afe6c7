// The skeleton both settings windows share.
#pragma once

#include <windows.h>

#include <span>

#include "settings_ui/forms.h"

// What sets one settings window apart from the other. Both share the rest:
// the class and its registration, the centred tool window (on a screen lower
// than it, as tall as the work area and scrolling), one window at a time (a
// second open raises the first), Save, Cancel, Esc and the close box.
struct SettingsWindowKind {
  const wchar_t* className;
  const wchar_t* title;
  int width;
  int height;  // of the layout; the window is lower only on a lower work area
  WNDPROC windowProc;
  void* SettingsWindows::*handle;  // cleared while the window is closed
  int saveId;
  int cancelId;
  const char* openedLine;              // logged when the window is created
  const char* savedLine;               // logged after an accepted Save
  const char* registrationFailedLine;  // null: a failed registration is silent
  const char* createFailedLine;        // null: a failed creation is silent
  void (*createControls)(HWND window);
  // Save: the edit boxes of these groups are checked, then the controls that
  // cannot be wrong (check boxes, lists) are read into form, and apply takes
  // the window's fields from form into the settings.
  std::span<const FormGroup> (*formGroups)();
  void (*readChoices)(HWND window, Settings& form);
  void (*apply)(const Settings& form, Settings& s, EffectState& e);
};

// Opens the window of this kind with the opener's icon, or raises it when it
// is open.
void openSettingsWindow(const SettingsWindowKind& kind, void* appIcon);
// The window procedure of every kind: WM_CREATE, the commands, closing.
LRESULT settingsWindowMessage(const SettingsWindowKind& kind, HWND window, UINT message, WPARAM wParam,
                              LPARAM lParam);
