// Saves what the screen shows as a PNG file, for a person to look at.
#pragma once

#include <windows.h>

#include <string>

namespace settings_test {

// The rectangle of the screen (virtual-desktop pixels) as an uncompressed
// PNG. False when the capture or the file fails.
bool saveScreenPng(const RECT& area, const std::wstring& path);

}  // namespace settings_test
