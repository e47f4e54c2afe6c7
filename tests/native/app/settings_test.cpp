/*
 * Tests settings.ini loading through loadSettingsFrom and saving through saveSettingsTo against an
 * in-memory FakeIni, which records every write in order. Expected limits and defaults come from
 * the hand-written kWrittenKeys, not from the program's own table. Every test that loads or saves
 * installs a LogCapture, since each load and each save logs one summary line.
 */
#include <gtest/gtest.h>

#include <functional>
#include <cwchar>
#include <string>
#include <vector>

#include "base/settings.h"
#include "fake_ini.h"
#include "log_capture.h"
#include "settings_key_table.h"

namespace {

// Starts from a default-constructed Settings and returns it after loadSettingsFrom has read
// through the store of ini.
Settings loadFrom(FakeIni& ini) {
  Settings s;
  loadSettingsFrom(ini.store(), s);
  return s;
}

// Decimal text of a file number, which FakeIni::read parses back to the same value.
std::wstring num(uint32_t v) { return std::to_wstring(v); }

}  // namespace

// Each case loads a file that holds one key. "-5" is read as unsigned 32 bits, 4294967291, which
// is above 10000, so ResidualMs takes its maximum. "abc" has no digits and reads as 0, so it takes
// the minimum. WindowInnerBlurX100 "10" is below 50 and becomes 50 / 100 = 0.5.
TEST(SettingsLoad, ClampsLikeTheFileRulesSay) {
  struct Case {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* text;
    std::function<double(const Settings&)> field;
    double expected;
  } cases[] = {
      {L"Focus", L"ResidualMs", L"50000", [](const Settings& s) { return s.residualMs; }, 10000},
      {L"Focus", L"ResidualMs", L"100", [](const Settings& s) { return s.residualMs; }, 300},
      {L"Focus", L"ResidualMs", L"-5", [](const Settings& s) { return s.residualMs; }, 10000},  // negative = huge
      {L"Focus", L"ResidualMs", L"abc", [](const Settings& s) { return s.residualMs; }, 300},  // no digits = 0
      {L"Atmosphere", L"Preset", L"7", [](const Settings& s) { return s.preset; }, 3},
      {L"Atmosphere", L"Preset", L"-1", [](const Settings& s) { return s.preset; }, 3},
      {L"Atmosphere", L"DarknessX1000", L"1500", [](const Settings& s) { return s.darkness; }, 1.0},
      {L"Atmosphere", L"FogX1000", L"-1", [](const Settings& s) { return s.fog; }, 1.0},
      {L"Atmosphere", L"DarknessX1000", L"abc", [](const Settings& s) { return s.darkness; }, 0.0},
      {L"Focus", L"DwellEnabled", L"2", [](const Settings& s) { return s.dwellEnabled; }, 1},
      {L"Focus", L"DwellEnabled", L"-1", [](const Settings& s) { return s.dwellEnabled; }, 1},
      {L"Focus", L"DwellEnabled", L"0", [](const Settings& s) { return s.dwellEnabled; }, 0},
      {L"Effect", L"NormalMaxBlurX100", L"655", [](const Settings& s) { return s.normalMaxBlur; }, 6.55f},
      {L"Effect", L"WindowInnerBlurX100", L"10", [](const Settings& s) { return s.windowInnerBlur; }, 0.5f},
      {L"Effect", L"WindowEdgeFeatherPx", L"0", [](const Settings& s) { return s.windowEdgeFeatherPx; }, 0},
      {L"Effect", L"FocusInMs", L"10", [](const Settings& s) { return s.focusInMs; }, 50},
      {L"Scrub", L"GainX1000", L"0", [](const Settings& s) { return s.scrubGain; }, 0.01f},
      {L"Scrub", L"MaxHoldMs", L"999999", [](const Settings& s) { return s.scrubMaxHoldMs; }, 120000},
      {L"Attention", L"ClickResidualMs", L"1", [](const Settings& s) { return s.clickResidualMs; }, 500},
      {L"Effect", L"SleepRangePx", L"", [](const Settings& s) { return s.sleepRangePx; }, 300},  // empty = default
  };
  LogCapture capture;
  for (const auto& c : cases) {
    FakeIni ini;
    ini.values[{c.section, c.key}] = c.text;
    Settings s = loadFrom(ini);
    // The key name is narrowed character by character, enough for these ASCII names, so that a
    // failure names its key.
    EXPECT_DOUBLE_EQ(c.field(s), c.expected) << std::string(c.key, c.key + wcslen(c.key));
  }
}

// An empty FakeIni hands back each requested default, so this pins down the load log line that the
// defaults produce.
TEST(SettingsLoad, DefaultsWithoutAFileAndTheirLogLine) {
  LogCapture capture;
  FakeIni ini;
  Settings s = loadFrom(ini);
  ASSERT_EQ(LogCapture::lines().size(), 1u);
  EXPECT_EQ(LogCapture::lines()[0],
            "Settings loaded: residual=3800 attention=on threshold=1000 baseResidual=10000 sleep=on delay=8000 "
            "static=1400 sleepRadius=10.0 sleepRange=300.0 sleepBlur=7.00 normalRange=1080.0 normalBlur=6.55 "
            "windowInner=4.25 windowOuter=6.72 edge=92.0 preset=0 deep=on deepDelay=15000 deepFade=25000 "
            "wake=18000 darkness=0.94 fog=0.22 reveal=65.0/0.42 scrub=on radius=110.0 gain=0.14 hold=22000 "
            "strength=0.92");
  // Loading writes nothing, so it never creates the file.
  EXPECT_TRUE(ini.writes.empty());
  // The record's own defaults equal the file's defaults.
  Settings fresh;
  // The record's defaults are compared with an empty load through the log text. The fields checked
  // below do not appear in that line, so they are checked one by one.
  EXPECT_EQ(settingsLoadedText(fresh), settingsLoadedText(s));
  EXPECT_EQ(fresh.sleepEnterMs, 18000u);
  EXPECT_EQ(fresh.focusInMs, 650.0f);
  EXPECT_EQ(fresh.focusOutMs, 560.0f);
  EXPECT_EQ(fresh.semanticExtraRangePx, 780.0f);
  EXPECT_EQ(fresh.windowDoubleClickResidualMs, 9500u);
}

// Section, key, kind, default and limits must agree at each index, so a changed limit, a new
// default or a reordered row in either table fails here under its key name.
TEST(SettingsKeys, TheProgramsKeyTableIsTheWrittenOutOne) {
  ASSERT_EQ(settingKeyCount(), kWrittenKeyCount);
  for (size_t i = 0; i < kWrittenKeyCount; ++i) {
    const WrittenKey& w = kWrittenKeys[i];
    const SettingKeyInfo k = settingKeyInfo(i);
    const std::string name(w.key, w.key + wcslen(w.key));
    EXPECT_STREQ(k.section, w.section) << name;
    EXPECT_STREQ(k.key, w.key) << name;
    EXPECT_EQ(k.isBool, w.field == KeyField::Bool) << name;
    EXPECT_EQ(k.defaultValue, w.defaultValue) << name;
    // Switches have 0 and 0 as their range, so their limits are not compared.
    if (!k.isBool) {
      EXPECT_EQ(k.minimum, w.minimum) << name;
      EXPECT_EQ(k.maximum, w.maximum) << name;
    }
  }
}

// For example, NormalMaxBlurX100 with 951 clamps to 950, a field of 9.5, and 9.5 × 100 gives 950
// back. The 1e-3 tolerance absorbs the float error left after multiplying by the scale.
TEST(SettingsLoad, EveryKeyIsClampedToItsWrittenRangeAndScaledIntoItsField) {
  LogCapture capture;
  for (const WrittenKey& w : kWrittenKeys) {
    const std::string name(w.key, w.key + wcslen(w.key));
    // (text of the file, number the field must then hold, times the scale)
    std::vector<std::pair<std::wstring, double>> cases;
    if (w.field == KeyField::Bool) {
      cases = {{L"0", 0}, {L"1", 1}, {L"7", 1}};
    } else {
      cases = {{num(w.minimum), w.minimum}, {num(w.maximum), w.maximum}, {num(w.maximum + 1), w.maximum}};
      // The minimum - 1 case is skipped at 0 because 0 - 1 wraps to 4294967295 in uint32_t, which
      // would be a second case above the maximum.
      if (w.minimum > 0) cases.push_back({num(w.minimum - 1), w.minimum});
    }
    for (const auto& [text, fileNumber] : cases) {
      FakeIni ini;
      ini.values[{w.section, w.key}] = text;
      const Settings s = loadFrom(ini);
      EXPECT_NEAR(w.value(s) * w.scale, fileNumber, 1e-3) << name << "=" << std::string(text.begin(), text.end());
    }
    FakeIni empty;
    EXPECT_NEAR(w.value(loadFrom(empty)) * w.scale, w.defaultValue, 1e-3) << name << " default";
    // The record starts at the same default before any load.
    EXPECT_NEAR(w.value(Settings{}) * w.scale, w.defaultValue, 1e-3) << name << " record default";
  }
}

// Each value goes from file to field and back to file: it is loaded, the whole record is saved to
// a second FakeIni, and the same decimal text must come back. The middle of 100..950 is 100 + 850
// / 2 = 525.
TEST(SettingsRoundTrip, EveryKeyAtItsBoundsAndMiddleIsWrittenBackAsTheSameNumber) {
  LogCapture capture;
  for (const WrittenKey& k : kWrittenKeys) {
    std::vector<uint32_t> values;
    if (k.field == KeyField::Bool) {
      values = {0, 1};
    } else {
      values = {k.minimum, k.maximum, k.minimum + (k.maximum - k.minimum) / 2, k.defaultValue};
    }
    for (uint32_t v : values) {
      FakeIni in;
      in.values[{k.section, k.key}] = num(v);
      Settings s = loadFrom(in);
      FakeIni out;
      saveSettingsTo(out.store(), s);
      EXPECT_EQ(out.values[std::make_pair(std::wstring(k.section), std::wstring(k.key))], num(v))
          << std::string(k.key, k.key + wcslen(k.key)) << "=" << v;
    }
  }
}

// Saving writes each key once, in the program's table order, into the existing values, so keys
// outside the table keep their text. The save log line covers only the atmosphere and scrub
// fields.
TEST(SettingsSave, WritesAll37KeysInOrderAndKeepsOtherContent) {
  LogCapture capture;
  FakeIni ini;
  ini.values[{L"General", L"FirstRunNotice"}] = L"1";
  ini.values[{L"Custom", L"Unknown"}] = L"keep me";
  Settings s;
  saveSettingsTo(ini.store(), s);
  ASSERT_EQ(ini.writes.size(), 37u);
  for (size_t i = 0; i < settingKeyCount(); ++i) {
    SettingKeyInfo k = settingKeyInfo(i);
    EXPECT_EQ(ini.writes[i], std::make_pair(std::wstring(k.section), std::wstring(k.key)));
  }
  EXPECT_EQ((ini.values[{L"General", L"FirstRunNotice"}]), L"1");
  EXPECT_EQ((ini.values[{L"Custom", L"Unknown"}]), L"keep me");
  EXPECT_EQ((ini.values[{L"Focus", L"DwellEnabled"}]), L"1");
  EXPECT_EQ((ini.values[{L"Effect", L"NormalMaxBlurX100"}]), L"655");
  ASSERT_EQ(LogCapture::lines().size(), 1u);
  EXPECT_EQ(LogCapture::lines()[0],
            "Settings saved: preset=0 deep=on deepDelay=15000 deepFade=25000 wake=18000 darkness=0.94 fog=0.22 "
            "reveal=65.0/0.42 scrub=on radius=110.0 gain=0.14 hold=22000 strength=0.92");
}

// Halves round away from zero, not to even: 10.5 gives 11, where rounding to even would give 10.
TEST(SettingsSave, FractionsAreRoundedHalfAwayFromZero) {
  LogCapture capture;
  FakeIni ini;
  Settings s;
  s.sleepRadiusPx = 10.5f;   // a settings window may leave a fraction
  s.normalMaxBlur = 6.555f;  // 655.5 -> 656 (float nearest is just above)
  s.darkness = 0.0005f;      // 0.5 -> 1
  s.deepEnabled = false;
  saveSettingsTo(ini.store(), s);
  EXPECT_EQ((ini.values[{L"Effect", L"SleepRadiusPx"}]), L"11");
  EXPECT_EQ((ini.values[{L"Atmosphere", L"DarknessX1000"}]), L"1");
  EXPECT_EQ((ini.values[{L"Atmosphere", L"DeepEnabled"}]), L"0");
  EXPECT_EQ(s.sleepRadiusPx, 10.5f);  // the running value keeps its fraction
}

// setResidualPresetIn clamps the request to ResidualMs's 300..10000 (20000 becomes 10000, 0
// becomes 300), stores it in the record and saves all 37 keys.
TEST(SettingsResidualPreset, ClampsAndSavesEverything) {
  LogCapture capture;
  struct Case {
    uint32_t ms;
    uint32_t stored;
  } cases[] = {{20000, 10000}, {0, 300}, {800, 800}, {6000, 6000}, {300, 300}, {10000, 10000}};
  for (const auto& c : cases) {
    FakeIni ini;
    Settings s;
    setResidualPresetIn(ini.store(), s, c.ms);
    EXPECT_EQ(s.residualMs, c.stored);
    EXPECT_EQ(ini.writes.size(), 37u);
    EXPECT_EQ((ini.values[{L"Focus", L"ResidualMs"}]), num(c.stored));
  }
}

// The full unsigned range must come out as unsigned decimal, so 4294967295 is not written with a
// sign.
TEST(WriteIniUInt, WritesUnsignedDecimal) {
  FakeIni ini;
  writeIniUIntTo(ini.store(), L"S", L"K", 4294967295u);
  EXPECT_EQ((ini.values[{L"S", L"K"}]), L"4294967295");
  writeIniUIntTo(ini.store(), L"S", L"K", 0);
  EXPECT_EQ((ini.values[{L"S", L"K"}]), L"0");
}
