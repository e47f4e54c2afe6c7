// HalcyraRollback under Wine, in a temporary install folder, with stand-ins of
// our own for the main program: a sleeper that stays running and a marker
// writer as the backed-up program whose start leaves restored.marker.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <string>

#include "harness.h"

namespace {

using harness::Process;
using harness::TempDir;

const std::wstring kCaption = L"Halcyra 回滚";
const std::wstring kNoBackupText = L"没有可用的上一版本备份。";
const std::wstring kCopyFailedText = L"无法恢复上一版本主程序。";
constexpr DWORD kRunTimeoutMs = 20000;

std::wstring standIn(const wchar_t* name) { return harness::testsDir() + L"\\" + name; }

bool copyTo(const std::wstring& from, const std::wstring& to) { return CopyFileW(from.c_str(), to.c_str(), FALSE) != FALSE; }

// Every file of a folder with its bytes, to show it is left as it was.
std::map<std::wstring, std::string> snapshot(const std::wstring& folder) {
  std::map<std::wstring, std::string> files;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return files;
  do {
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    files[name] = harness::readFile(folder + L"\\" + name).value_or("<unreadable>");
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return files;
}

// An install folder with the tool in it, and ways to fill it and its backup.
class RollbackTool : public testing::Test {
 protected:
  TempDir install{L"rb"};
  TempDir elsewhere{L"rbx"};
  std::wstring backup = install.file(L".rollback");
  std::wstring tool = install.file(L"HalcyraRollback.exe");
  std::wstring liveMain = install.file(L"Halcyra.exe");
  std::wstring liveHelper = install.file(L"HalcyraSemanticHelperV4.exe");
  std::wstring backupMain = backup + L"\\Halcyra.exe";
  std::wstring backupHelper = backup + L"\\HalcyraSemanticHelperV4.exe";
  std::wstring marker = install.file(L"restored.marker");

  void SetUp() override {
    ASSERT_TRUE(copyTo(harness::programPath(L"HalcyraRollback.exe"), tool));
    ASSERT_TRUE(CreateDirectoryW(backup.c_str(), nullptr));
  }

  void backUpMarkerWriter() { ASSERT_TRUE(copyTo(standIn(L"rollback_marker.exe"), backupMain)); }
  void backUpHelper(const std::string& bytes) { ASSERT_TRUE(harness::writeFile(backupHelper, bytes)); }

  // A sleeper started from path (copied there first).
  Process startSleeper(const std::wstring& path, const std::wstring& args = L"") {
    EXPECT_TRUE(copyTo(standIn(L"rollback_sleeper.exe"), path));
    Process p = harness::launch(path, args);
    EXPECT_TRUE(p.valid());
    return p;
  }

  Process startTool(const std::wstring& path) {
    Process p = harness::launch(path);
    EXPECT_TRUE(p.valid());
    return p;
  }

  std::optional<DWORD> runTool() { return startTool(tool).waitExit(kRunTimeoutMs); }

  void expectMarkerFromInstallFolder() {
    ASSERT_TRUE(harness::waitUntil([&] { return harness::fileExists(marker); }, 10000)) << "restored program did not start";
    std::string firstLine = harness::readLines(marker).at(0);
    for (auto& c : firstLine) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    std::string expected = harness::narrow(liveMain);
    for (auto& c : expected) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(firstLine, expected);
  }
};

// The tool ends every Halcyra.exe of its Wine server: running these tests in
// the shared prefix would end main programs that other tests are driving.
TEST(RollbackToolSetup, RunsInAWinePrefixOfItsOwn) {
  wchar_t prefix[4096] = {};
  const DWORD n = GetEnvironmentVariableW(L"WINEPREFIX", prefix, 4096);
  ASSERT_GT(n, 0u) << "WINEPREFIX is not set for this test";
  const std::wstring value(prefix, n);
  const std::wstring own = L"wineprefix-rollback";
  ASSERT_GE(value.size(), own.size());
  EXPECT_EQ(value.substr(value.size() - own.size()), own) << harness::narrow(value);
}

TEST_F(RollbackTool, WithoutMainBackupShowsBoxAndChangesNothingEvenWithHelperBackup) {
  ASSERT_TRUE(harness::writeFile(liveHelper, "live helper"));
  backUpHelper("backed-up helper");
  Process running = startSleeper(liveMain);
  const std::string liveMainBytes = *harness::readFile(liveMain);

  Process run = startTool(tool);
  auto box = harness::waitForMessageBox(run.pid(), kCaption, 10000);
  ASSERT_TRUE(box.has_value()) << "no box from the tool";
  EXPECT_EQ(box->text, kNoBackupText);
  harness::pressButton(*box, IDOK);
  EXPECT_EQ(run.waitExit(kRunTimeoutMs), std::optional<DWORD>(2));

  EXPECT_TRUE(running.running()) << "a main program was terminated without a backup";
  EXPECT_EQ(harness::readFile(liveMain), liveMainBytes);
  EXPECT_EQ(harness::readFile(liveHelper), std::optional<std::string>("live helper"));
  EXPECT_FALSE(harness::fileExists(marker));
}

TEST_F(RollbackTool, FolderNamedLikeTheMainBackupIsNoBackup) {
  ASSERT_TRUE(CreateDirectoryW(backupMain.c_str(), nullptr));
  Process running = startSleeper(liveMain);

  Process run = startTool(tool);
  auto box = harness::waitForMessageBox(run.pid(), kCaption, 10000);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, kNoBackupText);
  harness::pressButton(*box, IDOK);
  EXPECT_EQ(run.waitExit(kRunTimeoutMs), std::optional<DWORD>(2));
  EXPECT_TRUE(running.running());
}

TEST_F(RollbackTool, EndsEveryMainProgramBeforeCopyingRestoresAndStartsIt) {
  backUpMarkerWriter();
  backUpHelper(std::string("helper\0v1\r\n", 11));
  ASSERT_TRUE(harness::writeFile(liveHelper, "newer helper"));
  const auto backupBefore = snapshot(backup);

  // One main program runs from the live file; another, named in capitals in
  // another folder, holds the live file against writers, so the copy can only
  // succeed once both are gone.
  Process live = startSleeper(liveMain);
  const std::wstring ready = elsewhere.file(L"held.ready");
  Process other = startSleeper(elsewhere.file(L"HALCYRA.EXE"), L"\"" + liveMain + L"\" \"" + ready + L"\"");
  ASSERT_TRUE(harness::waitUntil([&] { return harness::fileExists(ready); }, 10000)) << "sleeper did not take its hold";
  // Programs of other names are left running.
  Process unrelated = startSleeper(elsewhere.file(L"Halcyra2.exe"));

  EXPECT_EQ(runTool(), std::optional<DWORD>(0));

  EXPECT_TRUE(live.waitExit(1000).has_value()) << "main program in the install folder still runs";
  EXPECT_TRUE(other.waitExit(1000).has_value()) << "HALCYRA.EXE in another folder still runs";
  EXPECT_TRUE(unrelated.running());
  EXPECT_EQ(harness::readFile(liveMain), harness::readFile(backupMain));
  EXPECT_EQ(harness::readFile(liveHelper), harness::readFile(backupHelper));
  expectMarkerFromInstallFolder();
  EXPECT_EQ(snapshot(backup), backupBefore);
}

TEST_F(RollbackTool, ToolRunningUnderTheMainNameSurvivesItsOwnSweep) {
  // The tool, copied as Halcyra.exe, is itself the live main program: it must
  // end the other one, stay alive, and then fail to copy over its own image.
  backUpMarkerWriter();
  Process other = startSleeper(elsewhere.file(L"halcyra.exe"));

  ASSERT_TRUE(copyTo(tool, liveMain));
  Process run = startTool(liveMain);
  auto box = harness::waitForMessageBox(run.pid(), kCaption, 10000);
  ASSERT_TRUE(box.has_value()) << "the tool did not survive to report";
  EXPECT_EQ(box->text, kCopyFailedText);
  EXPECT_TRUE(other.waitExit(1000).has_value()) << "the other main program still runs";
  harness::pressButton(*box, IDOK);
  EXPECT_EQ(run.waitExit(kRunTimeoutMs), std::optional<DWORD>(3));
  EXPECT_FALSE(harness::fileExists(marker));
}

TEST_F(RollbackTool, LiveMainFileThatCannotBeOverwrittenShowsErrorBox) {
  backUpMarkerWriter();
  backUpHelper("backed-up helper");
  ASSERT_TRUE(harness::writeFile(liveMain, "current main"));
  ASSERT_TRUE(harness::writeFile(liveHelper, "current helper"));
  const auto backupBefore = snapshot(backup);
  // Held open without write sharing by this test, which the tool does not end.
  HANDLE hold = CreateFileW(liveMain.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(hold, INVALID_HANDLE_VALUE);

  Process run = startTool(tool);
  auto box = harness::waitForMessageBox(run.pid(), kCaption, 10000);
  CloseHandle(hold);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, kCopyFailedText);
  harness::pressButton(*box, IDOK);
  EXPECT_EQ(run.waitExit(kRunTimeoutMs), std::optional<DWORD>(3));

  EXPECT_EQ(harness::readFile(liveMain), std::optional<std::string>("current main"));
  EXPECT_EQ(harness::readFile(liveHelper), std::optional<std::string>("current helper")) << "helper copied after a failed main copy";
  EXPECT_FALSE(harness::fileExists(marker));
  EXPECT_EQ(snapshot(backup), backupBefore);
}

TEST_F(RollbackTool, BackupThatIsNoProgramIsRestoredAndEndsWithCodeFourWithoutBox) {
  ASSERT_TRUE(harness::writeFile(backupMain, "this is not a program\r\n"));
  backUpHelper("backed-up helper");
  ASSERT_TRUE(harness::writeFile(liveMain, "current main"));

  // A box (ours or the shell's) would keep the tool waiting past the timeout.
  EXPECT_EQ(runTool(), std::optional<DWORD>(4));
  EXPECT_EQ(harness::readFile(liveMain), std::optional<std::string>("this is not a program\r\n"));
  EXPECT_EQ(harness::readFile(liveHelper), std::optional<std::string>("backed-up helper"));
}

TEST_F(RollbackTool, SecondRunRestoresTheSameBackupAgainAndLeavesHelperWithoutBackup) {
  backUpMarkerWriter();
  ASSERT_TRUE(harness::writeFile(liveMain, "newer main"));
  ASSERT_TRUE(harness::writeFile(liveHelper, "newer helper"));
  const auto backupBefore = snapshot(backup);

  for (int runIndex = 1; runIndex <= 2; ++runIndex) {
    SCOPED_TRACE(runIndex);
    EXPECT_EQ(runTool(), std::optional<DWORD>(0));
    EXPECT_EQ(harness::readFile(liveMain), harness::readFile(backupMain));
    expectMarkerFromInstallFolder();
    EXPECT_EQ(harness::readFile(liveHelper), std::optional<std::string>("newer helper"));
    EXPECT_EQ(snapshot(backup), backupBefore);
    // The restored program is replaced again before the next run.
    // (once the restored program has let go of its file).
    ASSERT_TRUE(DeleteFileW(marker.c_str()));
    ASSERT_TRUE(harness::waitUntil([&] { return harness::writeFile(liveMain, "updated again"); }, 10000));
  }
}

}  // namespace
