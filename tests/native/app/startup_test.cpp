/*
 * Checks startup decisions that depend only on their inputs: safe mode from the command line and
 * Shift, whether capture exclusion may be requested on a given build, clamping to the unit range,
 * the length check on the local data folder, the paths built from that folder, and when the log is
 * rotated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/capture_exclusion.h"
#include "base/clamp.h"
#include "base/paths.h"
#include "app/startup.h"

// Safe mode is on when Shift is held or when "--safe" or "/safe" appears anywhere in the line,
// matched case by case. "-safe" matches neither form.
TEST(SafeMode, CommandLineAndShift) {
  struct Case {
    const wchar_t* line;
    bool shift;
    bool expected;
  } cases[] = {
      {nullptr, false, false},            // null command line counts as empty
      {L"", false, false},
      {L"--safe", false, true},
      {L"/safe", false, true},
      {L"/safemode", false, true},        // plain substring
      {L"x--safe", false, true},
      {L"a b /safe c", false, true},
      {L"/SAFE", false, false},           // case-sensitive
      {L"--Safe", false, false},
      {L"-safe", false, false},
      {L"", true, true},                  // Shift held
      {nullptr, true, true},
      {L"/SAFE", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detectSafeMode(c.line, c.shift), c.expected) << (c.line ? "line" : "null") << " shift=" << c.shift;
  }
}

// Builds from 19041 on may ask. Build 0, an unknown build, also asks, so the result of the
// exclusion call itself decides.
TEST(CaptureExclusion, AskedFromWindows10_2004OnAndWhenTheBuildIsUnknown) {
  struct Case {
    const char* what;
    uint32_t build;
    bool ask;
  } cases[] = {
      {"Windows 10 1809 (LTSC 2019)", 17763, false},
      {"Windows 10 1909", 18363, false},
      {"the build before 2004", 19040, false},
      {"Windows 10 2004", 19041, true},
      {"Windows 11 23H2", 22631, true},
      {"unknown: the call's own result is trusted", 0, true},
  };
  for (const Case& c : cases) EXPECT_EQ(mayAskCaptureExclusion(c.build), c.ask) << c.what;
  EXPECT_EQ(captureExclusionUnsupportedLine(17763),
            "WDA_EXCLUDEFROMCAPTURE needs Windows 10 2004 (build 19041); this is build 17763");
}

// NaN fails both comparisons and comes back as NaN, so clamp01 does not remove it.
TEST(Clamp01, LimitsToUnitRangeAndKeepsNaN) {
  EXPECT_EQ(clamp01(-0.5f), 0.0f);
  EXPECT_EQ(clamp01(1.5f), 1.0f);
  EXPECT_EQ(clamp01(0.25f), 0.25f);
  EXPECT_EQ(clamp01(0.0f), 0.0f);
  EXPECT_EQ(clamp01(1.0f), 1.0f);
  EXPECT_EQ(clamp01(-std::numeric_limits<float>::infinity()), 0.0f);
  EXPECT_EQ(clamp01(std::numeric_limits<float>::infinity()), 1.0f);
  EXPECT_TRUE(std::isnan(clamp01(std::numeric_limits<float>::quiet_NaN())));
}

// Lengths from 1 through 4095 are usable.
TEST(DataFolder, UsableLocalAppDataLengths) {
  EXPECT_FALSE(isUsableLocalAppDataLength(0));     // absent or empty
  EXPECT_TRUE(isUsableLocalAppDataLength(1));
  EXPECT_TRUE(isUsableLocalAppDataLength(4095));
  EXPECT_FALSE(isUsableLocalAppDataLength(4096));  // too long: the call reports the size it needs
  EXPECT_FALSE(isUsableLocalAppDataLength(70000));
}

TEST(DataFolder, PathsAndRotation) {
  AppPaths p;
  setPathsForDataFolder(p, dataFolderFor(L"C:\\Users\\u\\AppData\\Local"));
  EXPECT_EQ(p.logPath, L"C:\\Users\\u\\AppData\\Local\\Halcyra\\Halcyra.log");
  EXPECT_EQ(p.iniPath, L"C:\\Users\\u\\AppData\\Local\\Halcyra\\settings.ini");
  EXPECT_FALSE(logNeedsRotation(0));
  EXPECT_FALSE(logNeedsRotation(2097152));  // exactly 2 MiB stays
  EXPECT_TRUE(logNeedsRotation(2097153));
  // The size is 64 bits: 0x100000000 + 5 has 5 in its low half but is far above 2 MiB, so checking
  // the low half alone would miss it.
  EXPECT_TRUE(logNeedsRotation(0x100000000ull + 5));  // the high half counts
}
