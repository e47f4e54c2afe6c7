// The updater's platform calls on their own, under Wine: crypt32's base64
// after our normalising, BCrypt's SHA-256 and ECDSA P-256 with the key blob
// we build, the UTF-8 conversion, and the lock on the installer file.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "updater/update_rules.h"
#include "updater/updater_platform_win.h"

namespace updater {
namespace {

std::vector<uint8_t> fromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string decodeUrl(std::string text) {
  if (!normalizeBase64Url(text) || text.empty()) return "(empty)";
  auto bytes = decodeBase64(text);
  return bytes.empty() ? "(empty)" : std::string(bytes.begin(), bytes.end());
}

TEST(UpdaterGlue, Base64UrlThroughCrypt32) {
  EXPECT_EQ(decodeUrl("QUJD"), "ABC");
  EXPECT_EQ(decodeUrl("QQ"), "A");       // padding added
  EXPECT_EQ(decodeUrl("QQ=="), "A");     // padding already there
  EXPECT_EQ(decodeUrl("QUI"), "AB");
  EXPECT_EQ(decodeUrl("-_-_"), "\xfb\xff\xbf");  // URL-safe alphabet
  EXPECT_EQ(decodeUrl("+/+/"), "\xfb\xff\xbf");  // the standard one too
  // Remainder 1: refused before crypt32, which under Wine would decode a
  // text padded with three "=" into stray bytes.
  EXPECT_EQ(decodeUrl("QUJDR"), "(empty)");
  EXPECT_EQ(decodeUrl(""), "(empty)");
}

TEST(UpdaterGlue, Sha256) {
  uint8_t digest[32] = {};
  const std::string abc = "abc";
  ASSERT_TRUE(sha256(reinterpret_cast<const uint8_t*>(abc.data()), abc.size(), digest));
  EXPECT_EQ(toLowerHex(digest, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  ASSERT_TRUE(sha256(nullptr, 0, digest));
  EXPECT_EQ(toLowerHex(digest, 32), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(UpdaterGlue, EcdsaP256Signature) {
  uint8_t key[64] = {};
  const auto keyBytes = fromHex(
      "a907b9bed43bef50d7b504d82f5aa4f8d421df8ee1c0142dc1c3b2c994740593"
      "b65794c33a0793492c96952a3db60392feb2a52f1bf517bb1ca050b398dbcecf");
  std::copy(keyBytes.begin(), keyBytes.end(), key);
  const std::string text = "signed payload";
  const std::vector<uint8_t> payload(text.begin(), text.end());
  const auto signature = fromHex(
      "dd6a840e00e62b0b03aa80d8bf46280dc68dfe142cdca76052b5ae617d0f5834"
      "ddabc19669e497037e828e98e090cc4af4358935ec9ddb7b5eb25639ea4cfd58");
  EXPECT_TRUE(verifySignature(key, payload, signature));

  auto flipped = signature;
  flipped[40] ^= 1;
  EXPECT_FALSE(verifySignature(key, payload, flipped));
  auto otherPayload = payload;
  otherPayload[0] = 'S';
  EXPECT_FALSE(verifySignature(key, otherPayload, signature));
  uint8_t otherKey[64] = {};
  std::copy(keyBytes.begin(), keyBytes.end(), otherKey);
  otherKey[63] ^= 1;  // no longer a point on the curve: the import fails
  EXPECT_FALSE(verifySignature(otherKey, payload, signature));
  EXPECT_FALSE(verifySignature(key, {}, signature));
  EXPECT_FALSE(verifySignature(key, payload, std::vector<uint8_t>(signature.begin(), signature.end() - 1)));
}

TEST(UpdaterGlue, Utf8ToWide) {
  EXPECT_EQ(utf8ToWide(""), L"");
  EXPECT_EQ(utf8ToWide("1.0.1-beta"), L"1.0.1-beta");
  EXPECT_EQ(utf8ToWide("发现"), L"发现");
  EXPECT_EQ(wideToUtf8(L"更新"), "更新");
}

// The handle the updater holds from the last check of the installer until
// it has been started: another process can neither write the file, nor
// rename, delete or replace it; once the handle is closed it can.
TEST(UpdaterGlue, LockedInstallerCannotBeChangedByAnotherProcess) {
  const UpdaterPlatform& platform = windowsPlatform();
  harness::TempDir dir(L"lock");
  const std::wstring path = dir.file(L"Halcyra-SignedUpdate.exe");
  const std::wstring replacement = dir.file(L"swapped.exe");
  const std::string installer = "MZ checked installer bytes";
  const std::string swapped = "MZ another program";
  const std::wstring probe = harness::testsDir() + L"\\updater_lock_probe.exe";
  const std::wstring probeArgs = L"\"" + path + L"\" \"" + replacement + L"\"";

  void* file = platform.createFile(path);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(platform.writeAll(file, std::vector<uint8_t>(installer.begin(), installer.end())));
  platform.closeFile(file);
  ASSERT_TRUE(harness::writeFile(replacement, swapped));

  void* locked = platform.openLocked(path);
  ASSERT_NE(locked, nullptr);
  harness::Process whileLocked = harness::launch(probe, probeArgs);
  ASSERT_TRUE(whileLocked.valid()) << "cannot start " << harness::narrow(probe);
  EXPECT_EQ(whileLocked.waitExit(20000), std::optional<DWORD>(0))
      << "bits: 1 opened for writing, 2 renamed, 4 deleted, 8 replaced";
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(platform.readAll(locked, kMaxBodyBytes, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), installer);
  platform.closeFile(locked);
  EXPECT_EQ(harness::readFile(path), std::optional<std::string>(installer));

  harness::Process afterClose = harness::launch(probe, probeArgs);
  ASSERT_TRUE(afterClose.valid());
  EXPECT_EQ(afterClose.waitExit(20000), std::optional<DWORD>(1 | 2 | 4 | 8));
  EXPECT_EQ(harness::readFile(path), std::optional<std::string>(swapped));
}

}  // namespace
}  // namespace updater
