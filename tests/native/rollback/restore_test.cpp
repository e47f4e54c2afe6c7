#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "rollback/restore.h"

namespace rollback {
namespace {

using testing::ElementsAre;

// A file system and process list in memory that writes down every platform
// call in order, so a test reads what the tool did and in which order.
struct FakePlatform {
  std::set<std::wstring> files;
  std::set<std::wstring> failingCopyTargets;
  bool startSucceeds = true;
  std::vector<std::string> calls;

  static FakePlatform& self(void* ctx) { return *static_cast<FakePlatform*>(ctx); }
  static std::string n(const std::wstring& w) { return std::string(w.begin(), w.end()); }

  RollbackPlatform platform() {
    RollbackPlatform p;
    p.context = this;
    p.isFile = [](void* ctx, const std::wstring& path) {
      self(ctx).calls.push_back("isFile " + n(path));
      return self(ctx).files.count(path) != 0;
    };
    p.stopMainPrograms = [](void* ctx) { self(ctx).calls.push_back("stop"); };
    p.pause = [](void* ctx, uint32_t ms) { self(ctx).calls.push_back("pause " + std::to_string(ms)); };
    p.copyFile = [](void* ctx, const std::wstring& from, const std::wstring& to) {
      auto& f = self(ctx);
      f.calls.push_back("copy " + n(from) + " -> " + n(to));
      if (f.failingCopyTargets.count(to) != 0 || f.files.count(from) == 0) return false;
      f.files.insert(to);
      return true;
    };
    p.startProgram = [](void* ctx, const std::wstring& path) {
      self(ctx).calls.push_back("start " + n(path));
      return self(ctx).startSucceeds;
    };
    p.showMessage = [](void* ctx, const RollbackMessage& m) {
      const std::wstring text = m.text;
      self(ctx).calls.push_back(std::string("box ") + (m.icon == BoxIcon::Error ? "error" : "info") +
                                (text == kNoBackupMessage.text ? " no-backup" : "") +
                                (text == kCopyFailedMessage.text ? " copy-failed" : ""));
    };
    return p;
  }
};

const RollbackPaths kPaths = rollbackPaths(L"C:\\H");

class RollbackRun : public testing::Test {
 protected:
  FakePlatform fake;
  RollbackExit run() { return runRollback(kPaths, fake.platform()); }
};

TEST_F(RollbackRun, MissingMainBackupShowsBoxAndTouchesNothingEvenWithHelperBackup) {
  fake.files = {L"C:\\H\\.rollback\\HalcyraSemanticHelperV4.exe", L"C:\\H\\Halcyra.exe"};
  EXPECT_EQ(run(), RollbackExit::NoBackup);
  EXPECT_THAT(fake.calls, ElementsAre("isFile C:\\H\\.rollback\\Halcyra.exe", "box info no-backup"));
}

TEST_F(RollbackRun, RestoresMainAndHelperAfterStoppingAndPausingThenStarts) {
  fake.files = {L"C:\\H\\.rollback\\Halcyra.exe", L"C:\\H\\.rollback\\HalcyraSemanticHelperV4.exe"};
  EXPECT_EQ(run(), RollbackExit::Restored);
  EXPECT_THAT(fake.calls, ElementsAre("isFile C:\\H\\.rollback\\Halcyra.exe", "stop", "pause 300",
                                      "copy C:\\H\\.rollback\\Halcyra.exe -> C:\\H\\Halcyra.exe",
                                      "isFile C:\\H\\.rollback\\HalcyraSemanticHelperV4.exe",
                                      "copy C:\\H\\.rollback\\HalcyraSemanticHelperV4.exe -> "
                                      "C:\\H\\HalcyraSemanticHelperV4.exe",
                                      "start C:\\H\\Halcyra.exe"));
}

TEST_F(RollbackRun, HelperIsLeftAloneWhenTheBackupHasNone) {
  fake.files = {L"C:\\H\\.rollback\\Halcyra.exe", L"C:\\H\\HalcyraSemanticHelperV4.exe"};
  EXPECT_EQ(run(), RollbackExit::Restored);
  for (const auto& call : fake.calls) EXPECT_EQ(call.find("-> C:\\H\\HalcyraSemanticHelperV4.exe"), std::string::npos) << call;
  EXPECT_EQ(fake.calls.back(), "start C:\\H\\Halcyra.exe");
}

TEST_F(RollbackRun, FailedMainCopyShowsErrorBoxAndStopsThere) {
  fake.files = {L"C:\\H\\.rollback\\Halcyra.exe", L"C:\\H\\.rollback\\HalcyraSemanticHelperV4.exe"};
  fake.failingCopyTargets = {L"C:\\H\\Halcyra.exe"};
  EXPECT_EQ(run(), RollbackExit::CopyFailed);
  EXPECT_THAT(fake.calls, ElementsAre("isFile C:\\H\\.rollback\\Halcyra.exe", "stop", "pause 300",
                                      "copy C:\\H\\.rollback\\Halcyra.exe -> C:\\H\\Halcyra.exe",
                                      "box error copy-failed"));
}

TEST_F(RollbackRun, FailedHelperCopyIsSilentAndTheRunStillSucceeds) {
  fake.files = {L"C:\\H\\.rollback\\Halcyra.exe", L"C:\\H\\.rollback\\HalcyraSemanticHelperV4.exe"};
  fake.failingCopyTargets = {L"C:\\H\\HalcyraSemanticHelperV4.exe"};
  EXPECT_EQ(run(), RollbackExit::Restored);
  for (const auto& call : fake.calls) EXPECT_NE(call.rfind("box", 0), 0u) << call;
  EXPECT_EQ(fake.calls.back(), "start C:\\H\\Halcyra.exe");
}

TEST_F(RollbackRun, FailedStartEndsWithCodeFourAndNoBox) {
  fake.files = {L"C:\\H\\.rollback\\Halcyra.exe"};
  fake.startSucceeds = false;
  EXPECT_EQ(run(), RollbackExit::StartFailed);
  for (const auto& call : fake.calls) EXPECT_NE(call.rfind("box", 0), 0u) << call;
  EXPECT_TRUE(fake.files.count(L"C:\\H\\Halcyra.exe"));  // the restored file stays
}

TEST(RollbackExitCodes, AreTheDocumentedNumbers) {
  EXPECT_EQ(static_cast<int>(RollbackExit::Restored), 0);
  EXPECT_EQ(static_cast<int>(RollbackExit::NoBackup), 2);
  EXPECT_EQ(static_cast<int>(RollbackExit::CopyFailed), 3);
  EXPECT_EQ(static_cast<int>(RollbackExit::StartFailed), 4);
}

}  // namespace
}  // namespace rollback
