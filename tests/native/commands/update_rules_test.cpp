// The update command's rules: where the updater is looked for, when the
// module path can be trusted, and when the program runs packaged.
#include <gtest/gtest.h>

#include <string>

#include "app/commands.h"

TEST(UpdateCommand, UpdaterIsLookedForBesideTheModule) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"C:\\Program Files\\Halcyra\\Halcyra.exe", L"C:\\Program Files\\Halcyra\\HalcyraUpdater.exe"},
      {L"C:/apps/Halcyra.exe", L"C:/apps/HalcyraUpdater.exe"},
      {L"C:\\a/b\\Halcyra.exe", L"C:\\a/b\\HalcyraUpdater.exe"},  // the last separator of either kind
      {L"C:\\a\\b/Halcyra.exe", L"C:\\a\\b/HalcyraUpdater.exe"},
      {L"\\\\?\\C:\\x\\Halcyra.exe", L"\\\\?\\C:\\x\\HalcyraUpdater.exe"},
      {L"Halcyra.exe", L"HalcyraUpdater.exe"},  // no separator: relative to the current folder
      {L"", L"HalcyraUpdater.exe"},
      {L"C:\\dir\\", L"C:\\dir\\HalcyraUpdater.exe"},
  };
  for (const auto& [module, expected] : cases) EXPECT_EQ(updaterPathBeside(module), expected);
}

TEST(UpdateCommand, ModulePathIsUsableOnlyWhenItFitTheBuffer) {
  const struct {
    uint32_t result;
    bool usable;
  } cases[] = {{0, false}, {1, true}, {259, true}, {260, false} /* cut: the folder would be wrong */, {261, false}};
  for (const auto& c : cases) EXPECT_EQ(modulePathUsable(c.result, 260), c.usable) << c.result;
}

TEST(UpdateCommand, PackageIdentityFromTheLengthQuery) {
  const struct {
    uint32_t result;
    uint32_t length;
    bool packaged;
  } cases[] = {
      {122, 0, true},     // the buffer is too small: there is a name
      {122, 57, true},
      {0, 57, true},
      {0, 0, false},
      {15700, 0, false},  // no package
      {87, 12, false},    // any other error
  };
  for (const auto& c : cases) EXPECT_EQ(packagedFromResult(c.result, c.length), c.packaged) << c.result;
}
