/*
 * Binds the platform-free settings code to the private-profile functions on appPaths.iniPath
 * through one IniStore whose context is unused. The four entry points forward the process-wide
 * record to it, so initPaths must have set the path before they run.
 */
#include "base/settings_win.h"

#include <windows.h>

#include "base/paths.h"
#include "base/settings.h"

namespace {

uint32_t profileReadUInt(void*, const wchar_t* section, const wchar_t* key, uint32_t defaultValue) {
  // The platform returns a signed int; the cast turns a negative value into a large unsigned one,
  // which clampRaw then maps to the key's maximum.
  return static_cast<uint32_t>(
      GetPrivateProfileIntW(section, key, static_cast<INT>(defaultValue), appPaths.iniPath.c_str()));
}

void profileWriteString(void*, const wchar_t* section, const wchar_t* key, const wchar_t* text) {
  WritePrivateProfileStringW(section, key, text, appPaths.iniPath.c_str());
}

// The context is null because both callbacks read the path from appPaths on every call.
const IniStore profileStore{profileReadUInt, profileWriteString, nullptr};

}  // namespace

void loadSettings() { loadSettingsFrom(profileStore, settings); }
void saveSettings() { saveSettingsTo(profileStore, settings); }
void writeIniUInt(const wchar_t* section, const wchar_t* key, uint32_t value) {
  writeIniUIntTo(profileStore, section, key, value);
}
void setResidualPreset(uint32_t ms) { setResidualPresetIn(profileStore, settings, ms); }
