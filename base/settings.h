// The user's settings: one record, loaded from settings.ini at start and saved
// again after every change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Settings {
  // Focus
  uint32_t residualMs = 3800;
  bool dwellEnabled = true;
  uint32_t dwellThresholdMs = 1000;
  uint32_t dwellResidualMs = 10000;
  bool sleepEnabled = true;
  uint32_t sleepDelayMs = 8000;
  // Effect
  uint32_t sleepStaticMs = 1400;
  uint32_t sleepEnterMs = 18000;
  float sleepRadiusPx = 10.0f;
  float sleepRangePx = 300.0f;
  float sleepMaxBlur = 7.00f;
  float focusInMs = 650.0f;
  float focusOutMs = 560.0f;
  float normalRangePx = 1080.0f;
  float normalMaxBlur = 6.55f;
  float semanticExtraRangePx = 780.0f;
  float windowInnerBlur = 4.25f;
  float windowOuterBlur = 6.72f;
  float windowEdgeFeatherPx = 92.0f;
  // Atmosphere
  uint32_t preset = 0;
  bool deepEnabled = true;
  uint32_t deepDelayMs = 15000;
  uint32_t deepFadeMs = 25000;
  uint32_t wakeMs = 18000;
  float darkness = 0.94f;
  float fog = 0.22f;
  float revealRadiusPx = 65.0f;
  float revealStrength = 0.42f;
  // Scrub
  bool scrubEnabled = true;
  float scrubRadiusPx = 110.0f;
  float scrubGain = 0.14f;
  uint32_t scrubMaxHoldMs = 22000;
  float scrubStrength = 0.92f;
  // Attention
  bool clickMemoryEnabled = true;
  uint32_t clickResidualMs = 6500;
  uint32_t selectionResidualMs = 18000;
  uint32_t windowDoubleClickResidualMs = 9500;
};

// The process-wide instance.
extern Settings settings;

// Access to the INI file, one key per call. The program uses the platform's
// private-profile functions on iniPath; tests use an in-memory file.
struct IniStore {
  // The number the platform returns for the key (GetPrivateProfileIntW), as u32.
  uint32_t (*readUInt)(void* ctx, const wchar_t* section, const wchar_t* key, uint32_t defaultValue);
  void (*writeString)(void* ctx, const wchar_t* section, const wchar_t* key, const wchar_t* text);
  void* ctx;
};

// Reads every key into s, clamped, and logs the "Settings loaded: " line.
void loadSettingsFrom(const IniStore& ini, Settings& s);
// Writes every key of s and logs the "Settings saved: " line.
void saveSettingsTo(const IniStore& ini, const Settings& s);
void writeIniUIntTo(const IniStore& ini, const wchar_t* section, const wchar_t* key, uint32_t value);
// residualMs = ms clamped to 300..10000, then a full save.
void setResidualPresetIn(const IniStore& ini, Settings& s, uint32_t ms);

// The key table, for tests: section, key, whether it is a switch, and the
// default and range as numbers of the file.
struct SettingKeyInfo {
  const wchar_t* section;
  const wchar_t* key;
  bool isBool;
  uint32_t defaultValue;
  uint32_t minimum;
  uint32_t maximum;
};
size_t settingKeyCount();
SettingKeyInfo settingKeyInfo(size_t index);

// The log texts, exposed for tests.
std::string settingsLoadedText(const Settings& s);
std::string settingsSavedText(const Settings& s);
