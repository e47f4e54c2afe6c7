/*
 * Drives runRollback against an in-memory platform and checks both the exit code and the exact
 * sequence of platform calls. The run first checks for the main backup and, if it is absent, shows
 * a box and stops. Otherwise it lists processes, opens each one listed under the main program's
 * name except its own id, confirms the image, terminates and closes it, then pauses. After that it
 * copies the main program back, copies the helper only when the helper backup exists, and starts
 * the main program. FakePlatform records each call as a short string and holds the files,
 * processes and open handles that the callbacks read and change, so each test sets those fields
 * before calling run().
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "rollback/restore.h"

namespace rollback {
namespace {

using testing::ElementsAre;

// A file system and process list in memory that writes down every platform
// call in order, so a test reads what the tool did and in which order.
struct FakeProcess {
  // This is the name the snapshot reports. The check that decides termination is made later, on
  // imageNow.
  std::wstring listedAs;  // the image name in the snapshot
  bool opens = true;
  bool imageReadable = true;
  std::wstring imageNow;  // the image the id belongs to by the time it is opened
};

struct FakePlatform {
  std::set<std::wstring> files;
  // A copy onto any path in this set fails. A copy also fails when its source is not in files.
  std::set<std::wstring> failingCopyTargets;
  bool startSucceeds = true;
  // The run compares listed ids against this value, so a process listed under id 7 plays the tool
  // itself.
  uint32_t ownId = 7;
  // By default one main program runs from the install folder.
  std::map<uint32_t, FakeProcess> processes = {{41, {L"Halcyra.exe", true, true, L"C:\\H\\Halcyra.exe"}}};
  // Holds ids that are opened and not yet closed. The image, terminate and close callbacks check
  // against it, so a handle used after its close fails the test.
  std::set<uint32_t> openHandles;
  std::vector<std::string> calls;

  // Every callback gets the fake back through the context pointer that platform() sets to this.
  static FakePlatform& self(void* ctx) { return *static_cast<FakePlatform*>(ctx); }
  // Narrows each wide character to one char, which is enough for the ASCII paths these tests log.
  static std::string n(const std::wstring& w) { return std::string(w.begin(), w.end()); }
  // A handle is the process id, offset so that none is null.
  static void* handleOf(uint32_t id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id) + 0x1000); }
  // This is the inverse of handleOf, and it is only meaningful for handles that handleOf made.
  static uint32_t idOf(void* handle) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle) - 0x1000); }

  // The callbacks carry this object as their context, so the fake must outlive the run; the
  // fixture's member does.
  RollbackPlatform platform() {
    return RollbackPlatform{
        .context = this,
        .isFile =
            [](void* ctx, const std::wstring& path) {
              self(ctx).calls.push_back("isFile " + n(path));
              return self(ctx).files.count(path) != 0;
            },
        .ownProcessId = [](void* ctx) { return self(ctx).ownId; },
        .listProcesses =
            [](void* ctx) {
              self(ctx).calls.push_back("list");
              std::vector<ListedProcess> listed;
              for (const auto& [id, p] : self(ctx).processes) listed.push_back({id, p.listedAs});
              return listed;
            },
        .openProcess =
            [](void* ctx, uint32_t id) -> void* {
              auto& f = self(ctx);
              f.calls.push_back("open " + std::to_string(id));
              auto it = f.processes.find(id);
              // An unknown id, or a process marked not to open, yields null. The expected call
              // lists show the run then neither reads its image nor closes it.
              if (it == f.processes.end() || !it->second.opens) return nullptr;
              f.openHandles.insert(id);
              return handleOf(id);
            },
        .processImage =
            [](void* ctx, void* process, std::wstring& image) {
              auto& f = self(ctx);
              const uint32_t id = idOf(process);
              f.calls.push_back("image " + std::to_string(id));
              EXPECT_TRUE(f.openHandles.count(id)) << "image of a process that is not open";
              // An unreadable image returns false and leaves the out parameter untouched.
              if (!f.processes.at(id).imageReadable) return false;
              image = f.processes.at(id).imageNow;
              return true;
            },
        .terminateProcess =
            [](void* ctx, void* process) {
              auto& f = self(ctx);
              const uint32_t id = idOf(process);
              f.calls.push_back("terminate " + std::to_string(id));
              EXPECT_TRUE(f.openHandles.count(id)) << "ended through a handle that is not open";
            },
        .closeProcess =
            [](void* ctx, void* process) {
              auto& f = self(ctx);
              const uint32_t id = idOf(process);
              f.calls.push_back("close " + std::to_string(id));
              // erase returns 1 only for an id that is still open. Any other count means a second
              // close, or a close of a handle that was never opened.
              EXPECT_EQ(f.openHandles.erase(id), 1u) << "closed twice or never opened";
            },
        .pause = [](void* ctx, uint32_t ms) { self(ctx).calls.push_back("pause " + std::to_string(ms)); },
        .copyFile =
            [](void* ctx, const std::wstring& from, const std::wstring& to) {
              auto& f = self(ctx);
              f.calls.push_back("copy " + n(from) + " -> " + n(to));
              // The target is added to files only on success, so later isFile calls and the final
              // file check see the restored copy.
              if (f.failingCopyTargets.count(to) != 0 || f.files.count(from) == 0) return false;
              f.files.insert(to);
              return true;
            },
        .startProgram =
            [](void* ctx, const std::wstring& path) {
              self(ctx).calls.push_back("start " + n(path));
              return self(ctx).startSucceeds;
            },
        .showMessage =
            [](void* ctx, const RollbackMessage& m) {
              const std::wstring text = m.text;
              // Reduces each message to its icon plus a tag when its text equals one of the two
              // known messages, so that call lists compare as plain strings.
              self(ctx).calls.push_back(std::string("box ") + (m.icon == BoxIcon::Error ? "error" : "info") +
                                        (text == kNoBackupMessage.text ? " no-backup" : "") +
                                        (text == kCopyFailedMessage.text ? " copy-failed" : ""));
            },
    };
  }
};

// With the install folder at C:\\H, the backups are under C:\\H\\.rollback and the live files sit
// directly in C:\\H.
const RollbackPaths kPaths = rollbackPaths(L"C:\\H");

class RollbackRun : public testing::Test {
 protected:
  FakePlatform fake;
  RollbackExit run() { return runRollback(kPaths, fake.platform()); }
};

// Only the main backup is checked. A helper backup on its own never starts a rollback, and no
// process is listed.
TEST_F(RollbackRun, MissingMainBackupShowsBoxAndTouchesNothingEvenWithHelperBackup) {
  fake.files = {L"C:\\H\\.rollback\\HalcyraSemanticHelperV4.exe", L"C:\\H\\Halcyra.exe"};
  EXPECT_EQ(run(), RollbackExit::NoBackup);
  EXPECT_THAT(fake.calls, ElementsAre("isFile C:\\H\\.rollback\\Halcyra.exe", "box info no-backup"));
}

TEST_F(RollbackRun, RestoresMainAndHelperAfterStoppingAndPausingThenStarts) {
  fake.files = {L"C:\\H\\.rollback\\Halcyra.exe", L"C:\\H\\.rollback\\HalcyraSemanticHelperV4.exe"};
  EXPECT_EQ(run(), RollbackExit::Restored);
  // Process 41 is listed, confirmed, ended and closed before the 300 ms pause, and both copies
  // come before the start.
  EXPECT_THAT(fake.calls, ElementsAre("isFile C:\\H\\.rollback\\Halcyra.exe", "list", "open 41", "image 41",
                                      "terminate 41", "close 41", "pause 300",
                                      "copy C:\\H\\.rollback\\Halcyra.exe -> C:\\H\\Halcyra.exe",
                                      "isFile C:\\H\\.rollback\\HalcyraSemanticHelperV4.exe",
                                      "copy C:\\H\\.rollback\\HalcyraSemanticHelperV4.exe -> "
                                      "C:\\H\\HalcyraSemanticHelperV4.exe",
                                      "start C:\\H\\Halcyra.exe"));
}

TEST_F(RollbackRun, HelperIsLeftAloneWhenTheBackupHasNone) {
  fake.files = {L"C:\\H\\.rollback\\Halcyra.exe", L"C:\\H\\HalcyraSemanticHelperV4.exe"};
  EXPECT_EQ(run(), RollbackExit::Restored);
  // No call may copy onto the live helper when the backup holds no helper.
  for (const auto& call : fake.calls) EXPECT_EQ(call.find("-> C:\\H\\HalcyraSemanticHelperV4.exe"), std::string::npos) << call;
  EXPECT_EQ(fake.calls.back(), "start C:\\H\\Halcyra.exe");
}

TEST_F(RollbackRun, FailedMainCopyShowsErrorBoxAndStopsThere) {
  fake.files = {L"C:\\H\\.rollback\\Halcyra.exe", L"C:\\H\\.rollback\\HalcyraSemanticHelperV4.exe"};
  fake.failingCopyTargets = {L"C:\\H\\Halcyra.exe"};
  EXPECT_EQ(run(), RollbackExit::CopyFailed);
  // After the failed main copy, the run neither tries the helper nor starts the program.
  EXPECT_THAT(fake.calls, ElementsAre("isFile C:\\H\\.rollback\\Halcyra.exe", "list", "open 41", "image 41",
                                      "terminate 41", "close 41", "pause 300",
                                      "copy C:\\H\\.rollback\\Halcyra.exe -> C:\\H\\Halcyra.exe",
                                      "box error copy-failed"));
}

TEST_F(RollbackRun, FailedHelperCopyIsSilentAndTheRunStillSucceeds) {
  fake.files = {L"C:\\H\\.rollback\\Halcyra.exe", L"C:\\H\\.rollback\\HalcyraSemanticHelperV4.exe"};
  fake.failingCopyTargets = {L"C:\\H\\HalcyraSemanticHelperV4.exe"};
  EXPECT_EQ(run(), RollbackExit::Restored);
  // rfind with start position 0 tests for a prefix, so this checks that no message box of any kind
  // was shown.
  for (const auto& call : fake.calls) EXPECT_NE(call.rfind("box", 0), 0u) << call;
  EXPECT_EQ(fake.calls.back(), "start C:\\H\\Halcyra.exe");
}

TEST_F(RollbackRun, FailedStartEndsWithCodeFourAndNoBox) {
  fake.files = {L"C:\\H\\.rollback\\Halcyra.exe"};
  fake.startSucceeds = false;
  EXPECT_EQ(run(), RollbackExit::StartFailed);
  for (const auto& call : fake.calls) EXPECT_NE(call.rfind("box", 0), 0u) << call;
  // A start failure does not undo the copy that came before it.
  EXPECT_TRUE(fake.files.count(L"C:\\H\\Halcyra.exe"));  // the restored file stays
}

// Between the snapshot and the open, a listed main program may end and its id
// go to another program; ids that cannot be opened or checked are left alone
// too, and the run goes on to the copy, which decides.
TEST_F(RollbackRun, EndsOnlyProcessesWhoseImageIsStillTheMainProgram) {
  fake.files = {L"C:\\H\\.rollback\\Halcyra.exe"};
  fake.processes = {
      {7, {L"Halcyra.exe", true, true, L"C:\\H\\Halcyra.exe"}},        // the tool itself under that name
      {20, {L"notepad.exe", true, true, L"C:\\W\\notepad.exe"}},       // another program: never opened
      {21, {L"Halcyra.exe", true, true, L"C:\\W\\explorer.exe"}},      // id now given to another program
      {22, {L"Halcyra.exe", false, true, L""}},                          // cannot be opened
      {23, {L"HALCYRA.EXE", true, false, L""}},                          // image cannot be read
      {24, {L"halcyra.exe", true, true, L"D:\\Other\\HALCYRA.exe"}},     // a main program elsewhere, any case
      {25, {L"Halcyra.exe", true, true, L"C:\\H\\Halcyra.exe.old"}},     // a near name is another image
  };
  EXPECT_EQ(run(), RollbackExit::Restored);
  // Id 7 is skipped as the tool's own id and id 20 because of its listed name, so neither is
  // opened. Id 22 fails to open, so it is neither read nor closed. Ids 21, 23 and 25 are opened
  // and closed without being ended. Only id 24, whose image is the main program in another folder
  // and letter case, is terminated.
  EXPECT_THAT(fake.calls,
              ElementsAre("isFile C:\\H\\.rollback\\Halcyra.exe", "list", "open 21", "image 21", "close 21", "open 22",
                          "open 23", "image 23", "close 23", "open 24", "image 24", "terminate 24", "close 24",
                          "open 25", "image 25", "close 25", "pause 300",
                          "copy C:\\H\\.rollback\\Halcyra.exe -> C:\\H\\Halcyra.exe",
                          "isFile C:\\H\\.rollback\\HalcyraSemanticHelperV4.exe", "start C:\\H\\Halcyra.exe"));
  EXPECT_TRUE(fake.openHandles.empty()) << "a process handle was left open";
}

TEST_F(RollbackRun, NothingRunningStillCopiesAndStarts) {
  fake.files = {L"C:\\H\\.rollback\\Halcyra.exe"};
  fake.processes.clear();
  EXPECT_EQ(run(), RollbackExit::Restored);
  // Even with an empty process list, the pause still comes before the copy.
  EXPECT_THAT(fake.calls, ElementsAre("isFile C:\\H\\.rollback\\Halcyra.exe", "list", "pause 300",
                                      "copy C:\\H\\.rollback\\Halcyra.exe -> C:\\H\\Halcyra.exe",
                                      "isFile C:\\H\\.rollback\\HalcyraSemanticHelperV4.exe",
                                      "start C:\\H\\Halcyra.exe"));
}

// The enum's values are the process exit codes, so they are pinned to fixed numbers here.
TEST(RollbackExitCodes, AreTheDocumentedNumbers) {
  EXPECT_EQ(static_cast<int>(RollbackExit::Restored), 0);
  EXPECT_EQ(static_cast<int>(RollbackExit::NoBackup), 2);
  EXPECT_EQ(static_cast<int>(RollbackExit::CopyFailed), 3);
  EXPECT_EQ(static_cast<int>(RollbackExit::StartFailed), 4);
}

}  // namespace
}  // namespace rollback
