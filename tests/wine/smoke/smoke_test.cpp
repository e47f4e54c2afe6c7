/*
 * Starts Halcyra.exe with LOCALAPPDATA set to a temporary folder and expects exit code 0 within
 * ten seconds.
 */
#include <gtest/gtest.h>
#include "harness.h"
TEST(Smoke, Starts) {
  harness::TempDir dir;
  auto p = harness::launch(harness::programPath(L"Halcyra.exe"), L"", {{L"LOCALAPPDATA", dir.path()}});
  ASSERT_TRUE(p.valid());
  auto code = p.waitExit(10000);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0u);
}
