// Windows-side declarations of the overlay window's procedure and the hooks.
#pragma once

#include <windows.h>

LRESULT CALLBACK overlayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK keyboardHookProc(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK mouseHookProc(int code, WPARAM wParam, LPARAM lParam);

constexpr const wchar_t* OverlayWindowClass = L"HalcyraGpuOverlayWindow";
