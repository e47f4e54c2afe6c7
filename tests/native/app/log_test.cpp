/*
 * Checks the log helpers through what they produce: the time prefix, the text for a failed step
 * with its code, and that logHresult and writeLog both reach the sink that LogCapture installs.
 * Lines written while no sink is set are lost, not held for a later one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.h"
#include "log_capture.h"

TEST(LogPrefix, PadsEveryFieldAndEndsWithOneBlank) {
  EXPECT_EQ(logLinePrefix(0, 0, 0, 0), "[00:00:00.000] ");
  EXPECT_EQ(logLinePrefix(9, 5, 7, 42), "[09:05:07.042] ");
  EXPECT_EQ(logLinePrefix(23, 59, 59, 999), "[23:59:59.999] ");
}

TEST(LogHresult, PrintsEightLowerCaseDigitsOfThe32BitValue) {
  struct Case {
    int32_t hr;
    const char* expected;
  } cases[] = {
      {0, "Step hr=0x00000000"},
      {0x1, "Step hr=0x00000001"},
      {static_cast<int32_t>(0x887A0026u), "Step hr=0x887a0026"},  // top bit set: no sign, no extra digits
      {static_cast<int32_t>(0x80004005u), "Step hr=0x80004005"},
      {-1, "Step hr=0xffffffff"},
  };
  for (const auto& c : cases) EXPECT_EQ(hresultText("Step", c.hr), c.expected) << c.hr;
}

// With 113 's', adding " hr=0x" and eight digits gives 113 + 14 = 127 characters, which just fits.
// With 120 's', only " hr=0x0" still fits, so the step stays whole and the code loses seven
// digits.
TEST(LogHresult, CutsLongStepsAt127CharactersCodeFirst) {
  std::string step113(113, 's');
  EXPECT_EQ(hresultText(step113.c_str(), 0x12), step113 + " hr=0x00000012");
  EXPECT_EQ(hresultText(step113.c_str(), 0x12).size(), 127u);
  std::string step120(120, 's');
  std::string cut = hresultText(step120.c_str(), 0x12);
  EXPECT_EQ(cut.size(), 127u);
  EXPECT_EQ(cut, step120 + " hr=0x0");  // the code is cut, not the step
}

TEST(LogHresult, GoesThroughWriteLog) {
  LogCapture capture;
  logHresult("CreateDevice failed", static_cast<int32_t>(0x887A0004u));
  writeLog("");
  ASSERT_EQ(LogCapture::lines().size(), 2u);
  EXPECT_EQ(LogCapture::lines()[0], "CreateDevice failed hr=0x887a0004");
  EXPECT_EQ(LogCapture::lines()[1], "");
}

// The sink is cleared first so that no capture collects the first two lines.
TEST(LogSink, WithoutASinkLinesAreDroppedNotKeptForALaterSink) {
  setLogSink(nullptr);
  writeLog("nowhere");
  logHresult("nowhere", 1);
  LogCapture capture;
  writeLog("after");
  EXPECT_EQ(LogCapture::lines(), std::vector<std::string>{"after"});
}
