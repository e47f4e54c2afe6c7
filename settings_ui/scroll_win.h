// A settings window lower than its layout scrolls its client area
// vertically: the scroll bar, the wheel, and the keyboard focus.
#pragma once

#include <windows.h>

// The outer height for a window of fullHeight whose top-left corner will be
// at origin: the work area of the monitor there decides.
int settingsWindowHeightAt(POINT origin, int width, int fullHeight);

// Sets the scroll bar of a window created with WS_VSCROLL to its layout of
// fullHeight (the outer height it was designed for) and its current client
// height; called once its controls exist and again when its size changes.
// A window without WS_VSCROLL is left as it is.
void fitSettingsScroll(HWND window, int fullHeight);

// WM_VSCROLL and WM_MOUSEWHEEL of a scrolling window, WM_SIZE and WM_DESTROY.
// True when the message has been handled, with its result.
bool handleSettingsScroll(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int fullHeight,
                          LRESULT& result);

// Scrolls the window so that its child control lies in view.
void scrollControlIntoView(HWND window, HWND control);

// A wheel message bound for a scrolling window or any of its controls goes
// to the window itself. True when it has been delivered so.
bool routeSettingsWheel(HWND window, const MSG& msg);
