// The settings record bound to settings.ini at appPaths.iniPath.
#pragma once

#include <cstdint>

// The program's own entry points, on the process-wide record.
void loadSettings();
void saveSettings();
void writeIniUInt(const wchar_t* section, const wchar_t* key, uint32_t value);
void setResidualPreset(uint32_t ms);
