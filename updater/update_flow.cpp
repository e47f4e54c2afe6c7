/*
 * Runs one update attempt through the platform table and turns each outcome into an exit code,
 * showing an error box on most failures. The manifest is fetched, and its payload and signature
 * are decoded from base64url and checked against the pinned key. Version, url and digest are read
 * only from a signed payload that names the product and channel. After the policy check a
 * verify-only run stops there. Otherwise an older or equal offer ends quietly, the user is asked,
 * and the installer is downloaded, hashed, written to the temporary folder, reopened under a
 * deny-write lock, hashed again and started while that lock is held.
 */
#include "updater/update_flow.h"

#include "updater/update_rules.h"

namespace updater {

namespace {

// An empty text, or one whose length leaves a remainder of 1, gives no bytes, so the caller sees
// one empty-vector failure either way.
std::vector<uint8_t> decodeBase64Url(const UpdaterPlatform& platform, std::string text) {
  if (!normalizeBase64Url(text) || text.empty()) return {};
  return platform.decodeBase64(text);
}

// A hash the platform cannot compute counts as a mismatch.
bool digestMatchesManifest(const UpdaterPlatform& platform, const std::vector<uint8_t>& bytes,
                           const std::string& manifestDigest) {
  uint8_t digest[32] = {};
  if (!platform.sha256(bytes.data(), bytes.size(), digest)) return false;
  return digestMatches(toLowerHex(digest, sizeof digest), manifestDigest);
}

// A null text skips the box; the code is returned either way.
int failWith(const UpdaterPlatform& platform, const char* box, int code) {
  if (box) platform.showBox(box, BoxKind::Error);
  return code;
}

}  // namespace

int runUpdater(const std::string& commandLine, const UpdaterConfig& config, const UpdaterPlatform& platform) {
  if (!config.configured) return failWith(platform, kBoxManifestFetch, kExitManifestFetch);

  std::vector<uint8_t> manifest;
  if (!platform.httpsGet(config.host, std::string(kManifestPath), kManifestPace, manifest)) {
    return failWith(platform, kBoxManifestFetch, kExitManifestFetch);
  }
  const std::string manifestText(manifest.begin(), manifest.end());
  const std::vector<uint8_t> payload = decodeBase64Url(platform, extractJsonString(manifestText, "payload"));
  const std::vector<uint8_t> signature = decodeBase64Url(platform, extractJsonString(manifestText, "signature"));

  bool trusted = false;
  // The size check keeps payloads and signatures that cannot be valid away from the platform call.
  if (!payload.empty() && signature.size() == kSignatureBytes) {
    trusted = platform.verifySignature(config.updatePublicKey, payload, signature);
  }
  const std::string payloadText(payload.begin(), payload.end());
  // Product and channel are only read from a payload whose signature held.
  if (trusted) trusted = payloadNamesProductAndChannel(payloadText);
  if (!trusted) return failWith(platform, kBoxSignature, kExitSignature);

  const std::string version = extractJsonString(payloadText, "version");
  const std::string url = extractJsonString(payloadText, "url");
  const std::string digest = extractJsonString(payloadText, "sha256");
  if (checkPolicy(version, digest, url, config.host) != PolicyResult::Ok) {
    return failWith(platform, kBoxPolicy, kExitPolicy);
  }
  if (wantsVerifyOnly(commandLine)) return kExitDone;

  VersionInfo offered;
  VersionInfo installed;
  parseVersion(version, offered);  // the policy has proved that it parses
  parseVersion(kInstalledVersion, installed);
  // An equal version counts as already installed, not as an update.
  if (compareVersions(offered, installed) <= 0) {
    platform.showBox(kBoxLatest, BoxKind::Information);
    return kExitDone;
  }

  // A No, or a closed box, ends the run as done before anything is downloaded.
  if (!platform.showBox(questionText(version), BoxKind::Question)) return kExitDone;

  std::vector<uint8_t> installer;
  if (!platform.httpsGet(config.host, downloadPathFromUrl(url, config.host), kInstallerPace, installer)) {
    return failWith(platform, kBoxDownload, kExitDownload);
  }
  if (!digestMatchesManifest(platform, installer, digest)) {
    return failWith(platform, kBoxDigest, kExitDigest);
  }

  std::wstring tempFolder;
  const uint32_t reported = platform.tempFolder(tempFolder, kTempPathBufferChars);
  const std::wstring path = installerPathFromTempFolder(tempFolder, reported, kTempPathBufferChars);
  // File failures from here on exit without any box.
  if (path.empty()) return kExitFileCreate;

  void* file = platform.createFile(path);
  if (!file) return kExitFileCreate;
  const bool written = platform.writeAll(file, installer);
  // The write handle is closed whatever the result, before any delete of the file.
  platform.closeFile(file);
  if (!written) {
    platform.deleteFile(path);
    return kExitFileWrite;
  }

  // Between the write and the start another process could swap the file; the
  // bytes are checked again through a handle that keeps them from changing
  // until the installer has been started.
  void* locked = platform.openLocked(path);
  if (!locked) {
    platform.deleteFile(path);
    return kExitFileWrite;
  }
  std::vector<uint8_t> onDisk;
  // The reread is bounded by the same byte limit as the download.
  const bool unchanged = platform.readAll(locked, kMaxBodyBytes, onDisk) &&
                         digestMatchesManifest(platform, onDisk, digest);
  if (!unchanged) {
    platform.closeFile(locked);
    platform.deleteFile(path);
    return failWith(platform, kBoxDigest, kExitDigest);
  }
  const bool started = platform.startInstaller(path);
  // The lock is released only after the start call has returned.
  platform.closeFile(locked);
  if (!started) return failWith(platform, kBoxStart, kExitStart);
  return kExitDone;
}

}  // namespace updater
