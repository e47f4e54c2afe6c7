/*
 * Checks how the rollback tool finds its own folder from its module path, which five paths it
 * builds from that folder, and which process images count as the main program. The folder is cut
 * at the last separator of either kind and falls back to "." when there is none. One test feeds
 * that fallback through rollbackPaths so that every path stays relative. shouldTerminate combines
 * the name test with a check against the tool's own process id.
 */
#include <gtest/gtest.h>

#include <string>

#include "rollback/paths.h"

namespace rollback {
namespace {

struct DirectoryCase {
  const wchar_t* modulePath;
  const wchar_t* folder;
};

// Forward and back slashes are both separators. A trailing separator leaves an empty last
// component, so "C:\\dir\\" yields "C:\\dir". A path that starts with its only separator yields an
// empty folder rather than ".".
TEST(RollbackPaths, ModuleFolderIsTextBeforeLastSeparatorOfEitherKind) {
  const DirectoryCase cases[] = {
      {L"C:\\Program Files\\Halcyra\\HalcyraRollback.exe", L"C:\\Program Files\\Halcyra"},
      {L"C:/Program Files/Halcyra/HalcyraRollback.exe", L"C:/Program Files/Halcyra"},
      {L"C:\\a/b\\c.exe", L"C:\\a/b"},  // mixed: the last of either wins
      {L"C:\\a\\b/c.exe", L"C:\\a\\b"},
      {L"\\\\?\\C:\\a\\tool.exe", L"\\\\?\\C:\\a"},
      {L"\\\\server\\share\\tool.exe", L"\\\\server\\share"},
      {L"C:\\tool.exe", L"C:"},
      {L"\\tool.exe", L""},  // the root of the current drive
      {L"C:\\dir\\", L"C:\\dir"},
      {L"HalcyraRollback.exe", L"."},  // no separator: the current folder
      {L"", L"."},                     // the module name could not be read
  };
  for (const auto& c : cases) {
    // PrintToString quotes the wide path, so an empty or unusual module path is still readable in
    // a failure message.
    EXPECT_EQ(directoryOfModulePath(c.modulePath), c.folder) << "module path: " << testing::PrintToString(std::wstring(c.modulePath));
  }
}

// rollbackPaths joins the folder and the names with a backslash, and it puts both backups in a
// .rollback subfolder of that folder.
TEST(RollbackPaths, FivePathsSitBesideTheToolAndInItsBackupFolder) {
  const RollbackPaths p = rollbackPaths(L"D:\\Apps\\Halcyra");
  EXPECT_EQ(p.backupFolder, L"D:\\Apps\\Halcyra\\.rollback");
  EXPECT_EQ(p.liveMain, L"D:\\Apps\\Halcyra\\Halcyra.exe");
  EXPECT_EQ(p.liveHelper, L"D:\\Apps\\Halcyra\\HalcyraSemanticHelperV4.exe");
  EXPECT_EQ(p.backupMain, L"D:\\Apps\\Halcyra\\.rollback\\Halcyra.exe");
  EXPECT_EQ(p.backupHelper, L"D:\\Apps\\Halcyra\\.rollback\\HalcyraSemanticHelperV4.exe");
}

// The "." fallback is joined with a backslash like any other folder, which puts ".\\" before each
// name.
TEST(RollbackPaths, WithoutFolderEveryPathIsRelativeToTheCurrentOne) {
  const RollbackPaths p = rollbackPaths(directoryOfModulePath(L"HalcyraRollback.exe"));
  EXPECT_EQ(p.liveMain, L".\\Halcyra.exe");
  EXPECT_EQ(p.liveHelper, L".\\HalcyraSemanticHelperV4.exe");
  EXPECT_EQ(p.backupMain, L".\\.rollback\\Halcyra.exe");
  EXPECT_EQ(p.backupHelper, L".\\.rollback\\HalcyraSemanticHelperV4.exe");
}

struct ImageCase {
  const wchar_t* image;
  bool isMain;
};

// Only ASCII letters fold: U+0130 and the full-width full stop must not match. The whole last
// component must equal the name exactly, with no spaces trimmed and no extra suffix allowed.
TEST(RollbackImages, MainProgramMatchesInAnyLetterCaseAndNothingElse) {
  const ImageCase cases[] = {
      {L"Halcyra.exe", true},
      {L"HALCYRA.EXE", true},
      {L"halcyra.exe", true},
      {L"hAlCyRa.ExE", true},
      {L"C:\\Other\\Place\\HALCYRA.EXE", true},  // a leading path is not part of the name
      {L"C:/Other/Halcyra.exe", true},
      {L"HalcyraRollback.exe", false},
      {L"HalcyraSemanticHelperV4.exe", false},
      {L"HalcyraUpdater.exe", false},
      {L"Halcyra2.exe", false},
      {L"Halcyra.exe.exe", false},
      {L"Halcyra.ex", false},
      {L"Halcyra", false},
      {L"Halcyra.exe ", false},
      {L" Halcyra.exe", false},
      {L"MyHalcyra.exe", false},
      {L"Halcyra\x0130.exe", false},     // a non-ASCII letter is never one of the name's
      {L"Halcyra\xFF0E" L"exe", false},   // full-width full stop
      {L"C:\\Halcyra.exe\\x.exe", false},  // only the last component counts
      {L"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isMainProgramImage(c.image), c.isMain) << testing::PrintToString(std::wstring(c.image));
  }
  // A null image name counts as not the main program.
  EXPECT_FALSE(isMainProgramImage(nullptr));
}

// The first argument is the candidate's id and the second is the tool's own id. Equal ids stop the
// termination whatever the name is.
TEST(RollbackImages, TheToolItselfIsNeverTerminatedEvenUnderTheMainName) {
  EXPECT_TRUE(shouldTerminate(100, 200, L"Halcyra.exe"));
  EXPECT_TRUE(shouldTerminate(101, 200, L"HALCYRA.EXE"));
  EXPECT_FALSE(shouldTerminate(200, 200, L"Halcyra.exe"));
  EXPECT_FALSE(shouldTerminate(100, 200, L"HalcyraRollback.exe"));
}

}  // namespace
}  // namespace rollback
