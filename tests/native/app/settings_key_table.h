// Every key of settings.ini that the program loads and saves, written out by
// hand in file order: section, key, default, minimum and maximum as numbers
// of the file, and how the field holds it. The load tests and the settings
// windows' tests check the program against this table, never against the
// program's own key table, so that a wrong limit there fails a test.
#pragma once

#include <cstdint>

#include "base/settings.h"

// UInt and Float keys have a range that loading clamps to. Bool keys are switches: the load tests
// feed them 0, 1 and 7 and expect 0, 1 and 1.
enum class KeyField { UInt, Float, Bool };

// One row per key. defaultValue, minimum and maximum are numbers as they stand in the file, not
// field values: for NormalMaxBlurX100, with scale 100, the file's 655 is a field of 6.55.
struct WrittenKey {
  const wchar_t* section;
  const wchar_t* key;
  KeyField field;
  uint32_t defaultValue;
  // The load test feeds minimum and maximum as text, plus maximum + 1 and, when minimum is above
  // 0, minimum - 1, so these must be the file's own limits.
  uint32_t minimum;  // 0 and 0 for a switch, which has no range
  uint32_t maximum;
  // For example, DarknessX1000 has a default of 940 and a scale of 1000, which is a darkness field
  // of 0.94.
  float scale;       // file number = field value x scale
  // The field, as a double, for comparisons.
  double (*value)(const Settings&);
};

// Expands to a captureless lambda that reads the named member and widens it to double. A bool, a
// uint32_t and a float field can then all be read through the same function pointer. The macro is
// undefined after the table so that it does not reach files that include this header.
#define HALCYRA_KEY_VALUE(member) [](const Settings& s) { return static_cast<double>(s.member); }

// Row order matters. TheProgramsKeyTableIsTheWrittenOutOne compares this table with the program's
// table index by index, and the save test expects writes in that same order. A row added, moved or
// removed here must match the program's table at the same position.
inline constexpr WrittenKey kWrittenKeys[] = {
    {L"Focus", L"ResidualMs", KeyField::UInt, 3800, 300, 10000, 1, HALCYRA_KEY_VALUE(residualMs)},
    {L"Focus", L"DwellEnabled", KeyField::Bool, 1, 0, 0, 1, HALCYRA_KEY_VALUE(dwellEnabled)},
    {L"Focus", L"DwellThresholdMs", KeyField::UInt, 1000, 300, 10000, 1, HALCYRA_KEY_VALUE(dwellThresholdMs)},
    {L"Focus", L"DwellResidualMs", KeyField::UInt, 10000, 1000, 60000, 1, HALCYRA_KEY_VALUE(dwellResidualMs)},
    {L"Focus", L"SleepEnabled", KeyField::Bool, 1, 0, 0, 1, HALCYRA_KEY_VALUE(sleepEnabled)},
    {L"Focus", L"SleepDelayMs", KeyField::UInt, 8000, 3000, 120000, 1, HALCYRA_KEY_VALUE(sleepDelayMs)},
    {L"Effect", L"SleepStaticMs", KeyField::UInt, 1400, 300, 10000, 1, HALCYRA_KEY_VALUE(sleepStaticMs)},
    {L"Effect", L"SleepEnterMs", KeyField::UInt, 18000, 1000, 30000, 1, HALCYRA_KEY_VALUE(sleepEnterMs)},
    {L"Effect", L"SleepRadiusPx", KeyField::Float, 10, 2, 120, 1, HALCYRA_KEY_VALUE(sleepRadiusPx)},
    {L"Effect", L"SleepRangePx", KeyField::Float, 300, 40, 1600, 1, HALCYRA_KEY_VALUE(sleepRangePx)},
    {L"Effect", L"SleepMaxBlurX100", KeyField::Float, 700, 100, 950, 100, HALCYRA_KEY_VALUE(sleepMaxBlur)},
    {L"Effect", L"FocusInMs", KeyField::Float, 650, 50, 3000, 1, HALCYRA_KEY_VALUE(focusInMs)},
    {L"Effect", L"FocusOutMs", KeyField::Float, 560, 50, 3000, 1, HALCYRA_KEY_VALUE(focusOutMs)},
    {L"Effect", L"NormalRangePx", KeyField::Float, 1080, 100, 3000, 1, HALCYRA_KEY_VALUE(normalRangePx)},
    {L"Effect", L"NormalMaxBlurX100", KeyField::Float, 655, 100, 950, 100, HALCYRA_KEY_VALUE(normalMaxBlur)},
    {L"Effect", L"SemanticExtraRangePx", KeyField::Float, 780, 100, 2000, 1, HALCYRA_KEY_VALUE(semanticExtraRangePx)},
    {L"Effect", L"WindowInnerBlurX100", KeyField::Float, 425, 50, 950, 100, HALCYRA_KEY_VALUE(windowInnerBlur)},
    {L"Effect", L"WindowOuterBlurX100", KeyField::Float, 672, 100, 950, 100, HALCYRA_KEY_VALUE(windowOuterBlur)},
    {L"Effect", L"WindowEdgeFeatherPx", KeyField::Float, 92, 0, 400, 1, HALCYRA_KEY_VALUE(windowEdgeFeatherPx)},
    {L"Atmosphere", L"Preset", KeyField::UInt, 0, 0, 3, 1, HALCYRA_KEY_VALUE(preset)},
    {L"Atmosphere", L"DeepEnabled", KeyField::Bool, 1, 0, 0, 1, HALCYRA_KEY_VALUE(deepEnabled)},
    {L"Atmosphere", L"DeepDelayMs", KeyField::UInt, 15000, 1000, 180000, 1, HALCYRA_KEY_VALUE(deepDelayMs)},
    {L"Atmosphere", L"DeepFadeMs", KeyField::UInt, 25000, 1000, 180000, 1, HALCYRA_KEY_VALUE(deepFadeMs)},
    {L"Atmosphere", L"WakeMs", KeyField::UInt, 18000, 300, 60000, 1, HALCYRA_KEY_VALUE(wakeMs)},
    {L"Atmosphere", L"DarknessX1000", KeyField::Float, 940, 0, 1000, 1000, HALCYRA_KEY_VALUE(darkness)},
    {L"Atmosphere", L"FogX1000", KeyField::Float, 220, 0, 1000, 1000, HALCYRA_KEY_VALUE(fog)},
    {L"Atmosphere", L"RevealRadiusPx", KeyField::Float, 65, 4, 500, 1, HALCYRA_KEY_VALUE(revealRadiusPx)},
    {L"Atmosphere", L"RevealStrengthX1000", KeyField::Float, 420, 0, 1000, 1000, HALCYRA_KEY_VALUE(revealStrength)},
    {L"Scrub", L"Enabled", KeyField::Bool, 1, 0, 0, 1, HALCYRA_KEY_VALUE(scrubEnabled)},
    {L"Scrub", L"RadiusPx", KeyField::Float, 110, 20, 500, 1, HALCYRA_KEY_VALUE(scrubRadiusPx)},
    {L"Scrub", L"GainX1000", KeyField::Float, 140, 10, 1000, 1000, HALCYRA_KEY_VALUE(scrubGain)},
    {L"Scrub", L"MaxHoldMs", KeyField::UInt, 22000, 1000, 120000, 1, HALCYRA_KEY_VALUE(scrubMaxHoldMs)},
    {L"Scrub", L"StrengthX1000", KeyField::Float, 920, 0, 1000, 1000, HALCYRA_KEY_VALUE(scrubStrength)},
    {L"Attention", L"ClickMemoryEnabled", KeyField::Bool, 1, 0, 0, 1, HALCYRA_KEY_VALUE(clickMemoryEnabled)},
    {L"Attention", L"ClickResidualMs", KeyField::UInt, 6500, 500, 60000, 1, HALCYRA_KEY_VALUE(clickResidualMs)},
    {L"Attention", L"SelectionResidualMs", KeyField::UInt, 18000, 1000, 60000, 1,
     HALCYRA_KEY_VALUE(selectionResidualMs)},
    {L"Attention", L"WindowDoubleClickResidualMs", KeyField::UInt, 9500, 1000, 60000, 1,
     HALCYRA_KEY_VALUE(windowDoubleClickResidualMs)},
};

#undef HALCYRA_KEY_VALUE

// The element count of the table: 37 with the rows above, the same number of writes the save tests
// expect.
inline constexpr std::size_t kWrittenKeyCount = sizeof(kWrittenKeys) / sizeof(kWrittenKeys[0]);
