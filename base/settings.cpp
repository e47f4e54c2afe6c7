/*
 * A table of 37 keys drives loading and saving of the settings record. Each entry gives its INI
 * section and key, its kind, default and range in the file's integer units, a scale, and a member
 * pointer to its field. Loading reads each key through the IniStore callbacks, clamps the raw
 * number and divides floats by their scale; saving multiplies back and rounds. Both finish with a
 * log line. setResidualPresetIn clamps one value and then rewrites the whole record.
 */
#include "base/settings.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cwchar>

#include "base/log.h"

Settings settings;

namespace {

// Tells which of the three member pointers in a SettingKey is set.
enum class KeyKind { UInt, Float, Bool };

// One key of settings.ini: where it lives, how it is scaled and clamped, and
// which field holds it. The table order is the order of loading and saving.
struct SettingKey {
  const wchar_t* section;
  const wchar_t* key;
  KeyKind kind;
  // Default, minimum and maximum are the scaled integers of the file, e.g. SleepMaxBlurX100 has
  // default 700 and scale 100, giving 7.00.
  uint32_t defaultValue;  // numbers of the file
  uint32_t minimum;
  uint32_t maximum;
  float scale;            // 1, 100 or 1000 for floats
  // Exactly one of these three member pointers is non-null, the one matching kind; the U, F and B
  // builders below guarantee that.
  uint32_t Settings::*u32;
  float Settings::*f32;
  bool Settings::*flag;
};

constexpr SettingKey U(const wchar_t* s, const wchar_t* k, uint32_t d, uint32_t lo, uint32_t hi,
                       uint32_t Settings::*field) {
  return {s, k, KeyKind::UInt, d, lo, hi, 1.0f, field, nullptr, nullptr};
}
constexpr SettingKey F(const wchar_t* s, const wchar_t* k, uint32_t d, uint32_t lo, uint32_t hi, float scale,
                       float Settings::*field) {
  return {s, k, KeyKind::Float, d, lo, hi, scale, nullptr, field, nullptr};
}
// Minimum and maximum stay 0 because switches are never clamped.
constexpr SettingKey B(const wchar_t* s, const wchar_t* k, uint32_t d, bool Settings::*field) {
  return {s, k, KeyKind::Bool, d, 0, 0, 1.0f, nullptr, nullptr, field};
}

// Each default divided by its scale equals the Settings initializer, e.g. DarknessX1000 940 / 1000
// = 0.94; a change here must be made there too.
constexpr SettingKey kKeys[] = {
    U(L"Focus", L"ResidualMs", 3800, 300, 10000, &Settings::residualMs),
    B(L"Focus", L"DwellEnabled", 1, &Settings::dwellEnabled),
    U(L"Focus", L"DwellThresholdMs", 1000, 300, 10000, &Settings::dwellThresholdMs),
    U(L"Focus", L"DwellResidualMs", 10000, 1000, 60000, &Settings::dwellResidualMs),
    B(L"Focus", L"SleepEnabled", 1, &Settings::sleepEnabled),
    U(L"Focus", L"SleepDelayMs", 8000, 3000, 120000, &Settings::sleepDelayMs),
    U(L"Effect", L"SleepStaticMs", 1400, 300, 10000, &Settings::sleepStaticMs),
    U(L"Effect", L"SleepEnterMs", 18000, 1000, 30000, &Settings::sleepEnterMs),
    F(L"Effect", L"SleepRadiusPx", 10, 2, 120, 1, &Settings::sleepRadiusPx),
    F(L"Effect", L"SleepRangePx", 300, 40, 1600, 1, &Settings::sleepRangePx),
    F(L"Effect", L"SleepMaxBlurX100", 700, 100, 950, 100, &Settings::sleepMaxBlur),
    F(L"Effect", L"FocusInMs", 650, 50, 3000, 1, &Settings::focusInMs),
    F(L"Effect", L"FocusOutMs", 560, 50, 3000, 1, &Settings::focusOutMs),
    F(L"Effect", L"NormalRangePx", 1080, 100, 3000, 1, &Settings::normalRangePx),
    F(L"Effect", L"NormalMaxBlurX100", 655, 100, 950, 100, &Settings::normalMaxBlur),
    F(L"Effect", L"SemanticExtraRangePx", 780, 100, 2000, 1, &Settings::semanticExtraRangePx),
    F(L"Effect", L"WindowInnerBlurX100", 425, 50, 950, 100, &Settings::windowInnerBlur),
    F(L"Effect", L"WindowOuterBlurX100", 672, 100, 950, 100, &Settings::windowOuterBlur),
    F(L"Effect", L"WindowEdgeFeatherPx", 92, 0, 400, 1, &Settings::windowEdgeFeatherPx),
    U(L"Atmosphere", L"Preset", 0, 0, 3, &Settings::preset),
    B(L"Atmosphere", L"DeepEnabled", 1, &Settings::deepEnabled),
    U(L"Atmosphere", L"DeepDelayMs", 15000, 1000, 180000, &Settings::deepDelayMs),
    U(L"Atmosphere", L"DeepFadeMs", 25000, 1000, 180000, &Settings::deepFadeMs),
    U(L"Atmosphere", L"WakeMs", 18000, 300, 60000, &Settings::wakeMs),
    F(L"Atmosphere", L"DarknessX1000", 940, 0, 1000, 1000, &Settings::darkness),
    F(L"Atmosphere", L"FogX1000", 220, 0, 1000, 1000, &Settings::fog),
    F(L"Atmosphere", L"RevealRadiusPx", 65, 4, 500, 1, &Settings::revealRadiusPx),
    F(L"Atmosphere", L"RevealStrengthX1000", 420, 0, 1000, 1000, &Settings::revealStrength),
    B(L"Scrub", L"Enabled", 1, &Settings::scrubEnabled),
    F(L"Scrub", L"RadiusPx", 110, 20, 500, 1, &Settings::scrubRadiusPx),
    F(L"Scrub", L"GainX1000", 140, 10, 1000, 1000, &Settings::scrubGain),
    U(L"Scrub", L"MaxHoldMs", 22000, 1000, 120000, &Settings::scrubMaxHoldMs),
    F(L"Scrub", L"StrengthX1000", 920, 0, 1000, 1000, &Settings::scrubStrength),
    B(L"Attention", L"ClickMemoryEnabled", 1, &Settings::clickMemoryEnabled),
    U(L"Attention", L"ClickResidualMs", 6500, 500, 60000, &Settings::clickResidualMs),
    U(L"Attention", L"SelectionResidualMs", 18000, 1000, 60000, &Settings::selectionResidualMs),
    U(L"Attention", L"WindowDoubleClickResidualMs", 9500, 1000, 60000, &Settings::windowDoubleClickResidualMs),
};
// Adding or removing a key means updating this count as well.
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == 37, "settings.ini holds 37 keys besides FirstRunNotice");

// Upper bound first, then the lower one: a negative number of the file arrives
// as a large unsigned value and so becomes the maximum.
uint32_t clampRaw(const SettingKey& k, uint32_t v) {
  // Example: ResidualMs written as -5 reads back as 4294967291 and is clamped to 10000.
  if (v > k.maximum) v = k.maximum;
  if (k.minimum > 0 && v < k.minimum) v = k.minimum;
  return v;
}

const char* onOff(bool b) { return b ? "on" : "off"; }

}  // namespace

SettingKeyInfo settingKeyInfo(size_t index) {
  // An index past the table falls back to entry 0 instead of reading beyond it.
  const SettingKey& k = kKeys[index < settingKeyCount() ? index : 0];
  return {k.section, k.key, k.kind == KeyKind::Bool, k.defaultValue, k.minimum, k.maximum};
}

size_t settingKeyCount() { return sizeof(kKeys) / sizeof(kKeys[0]); }

// The labels differ from the field names: "attention" prints dwellEnabled, "threshold"
// dwellThresholdMs, "baseResidual" dwellResidualMs. The focus fade times, sleepEnterMs,
// semanticExtraRangePx and the attention keys are not printed.
std::string settingsLoadedText(const Settings& s) {
  char buf[640] = {};
  std::snprintf(buf, sizeof(buf),
                "Settings loaded: residual=%" PRIu32 " attention=%s threshold=%" PRIu32 " baseResidual=%" PRIu32
                " sleep=%s delay=%" PRIu32 " static=%" PRIu32
                " sleepRadius=%.1f sleepRange=%.1f sleepBlur=%.2f normalRange=%.1f normalBlur=%.2f"
                " windowInner=%.2f windowOuter=%.2f edge=%.1f preset=%d deep=%s deepDelay=%" PRIu32
                " deepFade=%" PRIu32 " wake=%" PRIu32 " darkness=%.2f fog=%.2f reveal=%.1f/%.2f scrub=%s"
                " radius=%.1f gain=%.2f hold=%" PRIu32 " strength=%.2f",
                s.residualMs, onOff(s.dwellEnabled), s.dwellThresholdMs, s.dwellResidualMs, onOff(s.sleepEnabled),
                s.sleepDelayMs, s.sleepStaticMs, static_cast<double>(s.sleepRadiusPx),
                static_cast<double>(s.sleepRangePx), static_cast<double>(s.sleepMaxBlur),
                static_cast<double>(s.normalRangePx), static_cast<double>(s.normalMaxBlur),
                static_cast<double>(s.windowInnerBlur), static_cast<double>(s.windowOuterBlur),
                static_cast<double>(s.windowEdgeFeatherPx), static_cast<int>(s.preset), onOff(s.deepEnabled),
                s.deepDelayMs, s.deepFadeMs, s.wakeMs, static_cast<double>(s.darkness), static_cast<double>(s.fog),
                static_cast<double>(s.revealRadiusPx), static_cast<double>(s.revealStrength),
                onOff(s.scrubEnabled), static_cast<double>(s.scrubRadiusPx), static_cast<double>(s.scrubGain),
                s.scrubMaxHoldMs, static_cast<double>(s.scrubStrength));
  return buf;
}

// Only the atmosphere and scrub fields are printed, although saveSettingsTo writes every key.
std::string settingsSavedText(const Settings& s) {
  char buf[640] = {};
  std::snprintf(buf, sizeof(buf),
                "Settings saved: preset=%d deep=%s deepDelay=%" PRIu32 " deepFade=%" PRIu32 " wake=%" PRIu32
                " darkness=%.2f fog=%.2f reveal=%.1f/%.2f scrub=%s radius=%.1f gain=%.2f hold=%" PRIu32
                " strength=%.2f",
                static_cast<int>(s.preset), onOff(s.deepEnabled), s.deepDelayMs, s.deepFadeMs, s.wakeMs,
                static_cast<double>(s.darkness), static_cast<double>(s.fog), static_cast<double>(s.revealRadiusPx),
                static_cast<double>(s.revealStrength), onOff(s.scrubEnabled), static_cast<double>(s.scrubRadiusPx),
                static_cast<double>(s.scrubGain), s.scrubMaxHoldMs, static_cast<double>(s.scrubStrength));
  return buf;
}

void loadSettingsFrom(const IniStore& ini, Settings& s) {
  for (const SettingKey& k : kKeys) {
    // The default is passed in file units, so a missing key goes through the same conversion as a
    // present one.
    uint32_t v = ini.readUInt(ini.ctx, k.section, k.key, k.defaultValue);
    switch (k.kind) {
      case KeyKind::Bool:
        // Switches are not clamped: any nonzero number, negative ones included, reads as on.
        s.*(k.flag) = v != 0;
        break;
      case KeyKind::UInt:
        s.*(k.u32) = clampRaw(k, v);
        break;
      case KeyKind::Float:
        // Example: FogX1000 = 1500 is clamped to 1000 and becomes 1.0.
        s.*(k.f32) = static_cast<float>(clampRaw(k, v)) / k.scale;
        break;
    }
  }
  writeLog(settingsLoadedText(s).c_str());
}

void writeIniUIntTo(const IniStore& ini, const wchar_t* section, const wchar_t* key, uint32_t value) {
  wchar_t text[32] = {};
  // 32 characters hold any 32-bit value, which has at most 10 digits.
  std::swprintf(text, 32, L"%u", static_cast<unsigned>(value));
  ini.writeString(ini.ctx, section, key, text);
}

void saveSettingsTo(const IniStore& ini, const Settings& s) {
  for (const SettingKey& k : kKeys) {
    switch (k.kind) {
      case KeyKind::Bool:
        ini.writeString(ini.ctx, k.section, k.key, s.*(k.flag) ? L"1" : L"0");
        break;
      case KeyKind::UInt:
        writeIniUIntTo(ini, k.section, k.key, s.*(k.u32));
        break;
      case KeyKind::Float:
        // Rounding rather than truncating keeps 0.22f * 1000, which is just below 220 in float,
        // from being written as 219.
        writeIniUIntTo(ini, k.section, k.key, static_cast<uint32_t>(std::lroundf(s.*(k.f32) * k.scale)));
        break;
    }
  }
  writeLog(settingsSavedText(s).c_str());
}

void setResidualPresetIn(const IniStore& ini, Settings& s, uint32_t ms) {
  // Same range as the ResidualMs key, so the value matches what a later load would accept; the
  // save that follows rewrites all 37 keys, not only this one.
  if (ms > 10000) ms = 10000;
  if (ms < 300) ms = 300;
  s.residualMs = ms;
  saveSettingsTo(ini, s);
}
