// The program's commands: what the tray menu, the hotkeys and the lid switch
// ask for, and the rules of the update command. Their dispatch from window
// messages is in commands_win.cpp.
#pragma once

#include <cstdint>
#include <string>

// Hotkey 101, the tray's toggle and a double click on the tray icon.
void toggleFocus();
// The lid was opened (or the tray's lid test): a strong blur that clears
// within 1300 ms, with focus on or off.
void startLidEffect();
// Stores preset clamped to 0..3, saves the settings and logs it.
void setAtmospherePreset(int32_t preset);
// Hotkey 102: ends focus and the lid effect at once, clears what would keep
// the overlay busy and the rebuild schedule, releases the GPU pipeline and
// idles the frame timer.
void emergencyHideOverlay();

// GetCurrentPackageFullName's answer for an empty buffer: a package identity
// exists when it asks for a buffer, or reports success with a length.
bool packagedFromResult(uint32_t result, uint32_t length);

// GetModuleFileNameW's result for a buffer of bufferLength characters: 0 is a
// failure, and a result that fills the buffer means the path was cut, so the
// folder taken from it would be wrong.
bool modulePathUsable(uint32_t result, uint32_t bufferLength);
// The updater's path beside the module: the module path up to and including
// its last '\\' or '/', then the updater's name; the bare name when the path
// has no separator.
std::wstring updaterPathBeside(const std::wstring& modulePath);

constexpr const wchar_t* UpdaterFileName = L"HalcyraUpdater.exe";
constexpr const wchar_t* UpdateBoxCaption = L"Halcyra 更新";
constexpr const wchar_t* UpdateStoreFailedText = L"无法打开 Microsoft Store 更新页面。";
constexpr const wchar_t* UpdateModulePathFailedText = L"无法定位更新组件。";
constexpr const wchar_t* UpdaterMissingText = L"更新组件缺失，请重新安装 Halcyra。";
constexpr const wchar_t* UpdaterStartFailedText = L"无法启动更新组件。";
// The Store's documented link to its downloads-and-updates page.
constexpr const wchar_t* StoreUpdatesLink = L"ms-windows-store://downloadsandupdates";
