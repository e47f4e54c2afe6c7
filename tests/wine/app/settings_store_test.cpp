// The settings store's glue against the real private-profile functions: a
// save rewrites every key and leaves the rest of the file alone.
#include <gtest/gtest.h>

#include <string>

#include "base/log.h"
#include "base/paths.h"
#include "base/paths_win.h"
#include "base/settings.h"
#include "base/settings_win.h"
#include "harness.h"

TEST(SettingsStore, SaveRewritesEveryKeyAndKeepsTheRest) {
  harness::TempDir root(L"store");
  // initPaths builds its paths from LOCALAPPDATA, so the variable must be set in this process
  // first.
  ASSERT_TRUE(SetEnvironmentVariableW(L"LOCALAPPDATA", root.path().c_str()));
  initPaths();
  ASSERT_EQ(appPaths.iniPath, root.path() + L"\\Halcyra\\settings.ini");
  ASSERT_TRUE(harness::writeFile(appPaths.iniPath,
                                 "[General]\r\nFirstRunNotice=1\r\n[Focus]\r\nResidualMs=900\r\nMine=42\r\n"
                                 "[Elsewhere]\r\nKeep=yes\r\n"));
  loadSettings();
  EXPECT_EQ(settings.residualMs, 900u);

  settings.sleepRadiusPx = 10.5f;
  settings.preset = 2;
  // The setter also saves: the file read next already holds every value. 20000 comes back as
  // 10000, and the radius 10.5 is written as 11.
  setResidualPreset(20000);
  EXPECT_EQ(settings.residualMs, 10000u);

  auto ini = harness::readFile(appPaths.iniPath);
  ASSERT_TRUE(ini);
  // Keys the store does not manage, such as Mine and the whole [Elsewhere] section, must survive
  // the rewrite.
  for (const char* expected : {"FirstRunNotice=1", "Mine=42", "Keep=yes", "ResidualMs=10000", "SleepRadiusPx=11",
                               "Preset=2", "WindowDoubleClickResidualMs=9500", "[Scrub]", "StrengthX1000=920"}) {
    EXPECT_NE(ini->find(expected), std::string::npos) << expected << "\n" << *ini;
  }
  size_t keys = 0;
  // Every key the store registers must appear in the file followed by "=".
  for (size_t i = 0; i < settingKeyCount(); ++i) {
    std::wstring key = settingKeyInfo(i).key;
    keys += ini->find(harness::narrow(key) + "=") != std::string::npos;
  }
  EXPECT_EQ(keys, settingKeyCount());

  // The next start reads back what was saved, the fraction rounded.
  Settings before = settings;
  // Defaults go in before the reload, so each checked value can only come from the file.
  settings = Settings{};
  loadSettings();
  EXPECT_EQ(settings.residualMs, 10000u);
  EXPECT_EQ(settings.sleepRadiusPx, 11.0f);
  EXPECT_EQ(settings.preset, before.preset);
  EXPECT_TRUE(harness::logContains(appPaths.logPath, "Settings saved: preset=2 "));

  // The largest UINT is written as it stands; GetPrivateProfileIntW returns an int, so the same
  // bits read back as -1.
  writeIniUInt(L"Focus", L"ResidualMs", 4294967295u);
  EXPECT_EQ(GetPrivateProfileIntW(L"Focus", L"ResidualMs", 0, appPaths.iniPath.c_str()), -1);
  setLogSink(nullptr);
}
