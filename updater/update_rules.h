// The updater's string and byte rules: how the manifest is read, what a
// version is, what the policy accepts and where the installer goes. Nothing
// here touches the platform, so every rule is tested natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

inline constexpr std::string_view kManifestPath = "/halcyra-demo/download/update-beta.json";
inline constexpr std::string_view kDownloadFolder = "/halcyra-demo/download/";
inline constexpr std::string_view kInstalledVersion = "1.0.0";
inline constexpr std::string_view kInstallerFileName = "Halcyra-SignedUpdate.exe";
inline constexpr std::size_t kMaxBodyBytes = 64u * 1024u * 1024u;
inline constexpr std::size_t kDigestHexChars = 64;
inline constexpr std::size_t kSignatureBytes = 64;

// The value after the first "\"key\":\"" anywhere in text, up to the next
// double quote; "" when the needle or the closing quote is missing. This is a
// needle search, not a JSON parser: blanks around the colon hide the key and
// escapes are not decoded.
std::string extractJsonString(std::string_view text, std::string_view key);

// Turns base64url into the standard alphabet and pads it to a multiple of
// four. False when the length leaves a remainder of 1: no padding can make
// such a text decode.
bool normalizeBase64Url(std::string& text);

struct VersionInfo {
  int32_t major = 0;
  int32_t minor = 0;
  int32_t patch = 0;
  int32_t channelRank = 3;  // 0 other tag, 1 beta, 2 rc, 3 release
  int32_t number = 0;
};

// "MAJOR.MINOR.PATCH" optionally followed by "-TAG" and ".NUMBER". Strict:
// the whole text is consumed, numbers are plain digits that fit a signed
// 32-bit integer, the tag
// is 1 to 15 letters, digits or dashes.
bool parseVersion(std::string_view text, VersionInfo& version);

// Negative, zero or positive as a is older than, equal to or newer than b.
int compareVersions(const VersionInfo& a, const VersionInfo& b);

// The signed payload must name this product and the beta channel.
bool payloadNamesProductAndChannel(std::string_view payload);

enum class PolicyResult {
  Ok,
  EmptyVersion,
  BadDigestLength,
  UrlOutsideDownloadFolder,
  UrlBadCharacters,
  UnparsableVersion,
};

// The offered version, digest and url against the policy, in that order.
PolicyResult checkPolicy(std::string_view version, std::string_view digest, std::string_view url,
                         std::string_view host);

// The server path of an url that passed the policy: the url without
// "https://" and the host.
std::string downloadPathFromUrl(std::string_view url, std::string_view host);

std::string toLowerHex(const uint8_t* bytes, std::size_t count);

// The computed lower-case digest against the manifest's, without regard to
// letter case.
bool digestMatches(std::string_view computedHex, std::string_view manifestHex);

bool wantsVerifyOnly(std::string_view commandLine);

// The installer's full path in the temporary folder, or "" when the folder
// could not be had: GetTempPathW returned 0, or needed more than its buffer.
std::wstring installerPathFromTempFolder(const std::wstring& tempFolder, uint32_t reportedChars,
                                         uint32_t bufferChars);

// The question shown before the download, UTF-8.
std::string questionText(std::string_view offeredVersion);

}  // namespace updater
