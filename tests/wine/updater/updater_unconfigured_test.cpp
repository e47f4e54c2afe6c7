// The product updater of a build configured without a server and key: it
// must refuse at once, with the fetch box and exit 2.
#include <gtest/gtest.h>

#include "harness.h"

TEST(UnconfiguredUpdater, RefusesWithTheFetchBox) {
  harness::TempDir temp(L"updu");
  harness::Process updater =
      harness::launch(harness::programPath(L"HalcyraUpdater.exe"), L"", {{L"TMP", temp.path()}, {L"TEMP", temp.path()}});
  ASSERT_TRUE(updater.valid());
  std::optional<harness::MessageBoxInfo> box;
  ASSERT_TRUE(harness::waitUntil(
      [&] {
        box = harness::findMessageBox(updater.pid(), L"Halcyra 更新");
        return box.has_value() && !box->text.empty();
      },
      20000));
  EXPECT_EQ(box->text, L"无法通过 HTTPS 获取更新清单。");
  harness::pressButton(*box, IDOK);
  auto code = updater.waitExit(20000);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 2u);
}
