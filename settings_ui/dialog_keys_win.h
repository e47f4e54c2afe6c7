// The settings windows' keyboard, as dialogs have it.
#pragma once

#include <windows.h>

// Keyboard handling shared by both windows, so that they behave like
// dialogs: focus returns to the last focused control when the window is
// activated, and Enter presses the Save button with id saveId (DM_GETDEFID);
// Esc reaches the window as IDCANCEL. True when the message was handled, with
// its result.
bool handleDialogFocus(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int saveId, LRESULT& result);

// Lets an open settings window take its keyboard messages as a dialog does
// (Tab, Shift+Tab, Enter, Esc), bringing a control that the keyboard focuses
// into view, and the wheel over any of its controls when it scrolls. True
// when the message has been handled and must not be dispatched again.
bool routeSettingsDialogMessage(MSG& msg);
