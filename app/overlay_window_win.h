// The overlay window: the program's one top-level window and the hub of its
// single UI thread.
#pragma once

#include <windows.h>

LRESULT CALLBACK overlayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Hides the overlay window and logs "Overlay hidden".
void hideOverlay();
// The application icon (resource 101, else the system's default), loaded once.
void* loadAppIcon();

constexpr const wchar_t* OverlayWindowClass = L"HalcyraGpuOverlayWindow";
