/*
 * Implements the updater's text rules as pure functions over strings: key lookup in the manifest
 * text, base64url normalisation, version parsing and ordering, the policy check on the offered
 * fields, digest formatting and comparison, and building the installer path and the question text.
 * The flow uses extractJsonString and normalizeBase64Url first, then checkPolicy, which itself
 * requires parseVersion to succeed, before compareVersions, downloadPathFromUrl and the digest
 * helpers come into play.
 */
#include "updater/update_rules.h"

#include <array>
#include <limits>

namespace updater {

namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Plain decimal digits, no sign or blank, no more than a signed 32-bit
// integer holds.
bool parseNumber(std::string_view text, int32_t& out) {
  // The value is kept in 64 bits and tested after every digit, so "2147483648" fails at its last
  // digit before anything can overflow.
  if (text.empty()) return false;
  int64_t value = 0;
  for (char c : text) {
    if (!isAsciiDigit(c)) return false;
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<int32_t>::max()) return false;
  }
  out = static_cast<int32_t>(value);
  return true;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

// The needle is the quoted key followed by a colon and an opening quote; the reserve covers those
// four added characters.
std::string extractJsonString(std::string_view text, std::string_view key) {
  std::string needle;
  needle.reserve(key.size() + 4);
  needle += '"';
  needle += key;
  needle += "\":\"";
  size_t at = text.find(needle);
  if (at == std::string_view::npos) return {};
  size_t start = at + needle.size();
  size_t end = text.find('"', start);
  if (end == std::string_view::npos) return {};
  return std::string(text.substr(start, end - start));
}

// Example: "ab-_c" becomes "ab+/c", length 5, so false; "ab-_cd", length 6, is padded with two '='
// to 8.
bool normalizeBase64Url(std::string& text) {
  for (char& c : text) {
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  if (text.size() % 4 == 1) return false;
  while (text.size() % 4 != 0) text += '=';
  return true;
}

bool parseVersion(std::string_view text, VersionInfo& version) {
  // The output is reset first, so every failure leaves the defaults, 0.0.0 at release rank.
  version = VersionInfo{};
  std::string_view core = text;
  std::string_view suffix;
  bool hasSuffix = false;
  // Only the first dash splits, so later dashes stay in the tag: "1.2.3-rc-1.5" gives tag "rc-1",
  // rank 0, number 5.
  size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    core = text.substr(0, dash);
    suffix = text.substr(dash + 1);
    hasSuffix = true;
  }

  VersionInfo parsed;
  int32_t* fields[3] = {&parsed.major, &parsed.minor, &parsed.patch};
  for (int i = 0; i < 3; ++i) {
    size_t dot = core.find('.');
    // The third field is the whole remainder, so a trailing ".4" reaches parseNumber and fails on
    // the dot.
    std::string_view part = (i < 2) ? core.substr(0, dot) : core;
    if (i < 2 && dot == std::string_view::npos) return false;
    if (!parseNumber(part, *fields[i])) return false;
    if (i < 2) core = core.substr(dot + 1);
  }

  if (hasSuffix) {
    std::string_view tag = suffix;
    std::string_view number;
    bool hasNumber = false;
    size_t dot = suffix.find('.');
    if (dot != std::string_view::npos) {
      tag = suffix.substr(0, dot);
      number = suffix.substr(dot + 1);
      hasNumber = true;
    }
    if (tag.empty() || tag.size() > 15) return false;
    for (char c : tag) {
      if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '-') return false;
    }
    // Without a suffix the rank stays 3, so a release ranks above any tagged build with the same
    // numbers.
    parsed.channelRank = (tag == "beta") ? 1 : (tag == "rc") ? 2 : 0;
    if (hasNumber && !parseNumber(number, parsed.number)) return false;
  }
  version = parsed;
  return true;
}

// Fields are compared in order: 1.2.0-rc.1 against 1.2.0 first differs at the rank, 2 against 3,
// giving -1.
int compareVersions(const VersionInfo& a, const VersionInfo& b) {
  const std::array<int32_t, 5> left = {a.major, a.minor, a.patch, a.channelRank, a.number};
  const std::array<int32_t, 5> right = {b.major, b.minor, b.patch, b.channelRank, b.number};
  for (size_t i = 0; i < left.size(); ++i) {
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
  }
  return 0;
}

// Both must appear as exact substrings, with no blanks, anywhere in the payload.
bool payloadNamesProductAndChannel(std::string_view payload) {
  return payload.find("\"product\":\"Halcyra\"") != std::string_view::npos &&
         payload.find("\"channel\":\"beta\"") != std::string_view::npos;
}

PolicyResult checkPolicy(std::string_view version, std::string_view digest, std::string_view url,
                         std::string_view host) {
  if (version.empty()) return PolicyResult::EmptyVersion;
  if (digest.size() != kDigestHexChars) return PolicyResult::BadDigestLength;
  std::string prefix = "https://";
  prefix += host;
  prefix += kDownloadFolder;
  if (!startsWith(url, prefix)) return PolicyResult::UrlOutsideDownloadFolder;

  // The prefix alone would let "../" or percent-encoded segments climb out of
  // the download folder on the server.
  std::string_view rest = url.substr(prefix.size());
  for (char c : rest) {
    bool allowed = isAsciiLetter(c) || isAsciiDigit(c) || c == '-' || c == '.' || c == '_' ||
                   c == '~' || c == '/';
    if (!allowed) return PolicyResult::UrlBadCharacters;
  }
  // Each slash-separated segment is checked, including an empty one after a trailing slash;
  // "a/../b" is rejected at its second segment.
  size_t segmentStart = 0;
  while (segmentStart <= rest.size()) {
    size_t slash = rest.find('/', segmentStart);
    size_t segmentEnd = (slash == std::string_view::npos) ? rest.size() : slash;
    if (rest.substr(segmentStart, segmentEnd - segmentStart) == "..") return PolicyResult::UrlBadCharacters;
    if (slash == std::string_view::npos) break;
    segmentStart = slash + 1;
  }

  // A version that does not parse cannot be compared, and an update that
  // skipped the comparison could be a downgrade.
  VersionInfo offered;
  if (!parseVersion(version, offered)) return PolicyResult::UnparsableVersion;
  return PolicyResult::Ok;
}

std::string downloadPathFromUrl(std::string_view url, std::string_view host) {
  // A host of 10 characters gives a skip of 18, and the rest keeps the leading slash of the
  // download folder.
  size_t skip = std::string_view("https://").size() + host.size();
  if (url.size() < skip) return {};
  return std::string(url.substr(skip));
}

std::string toLowerHex(const uint8_t* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    // High nibble first: byte 0xA7 becomes "a7".
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

bool digestMatches(std::string_view computedHex, std::string_view manifestHex) {
  // Different lengths never match; otherwise each pair of characters is compared after lowering
  // ASCII letters.
  if (computedHex.size() != manifestHex.size()) return false;
  for (size_t i = 0; i < computedHex.size(); ++i) {
    if (asciiLower(computedHex[i]) != asciiLower(manifestHex[i])) return false;
  }
  return true;
}

bool wantsVerifyOnly(std::string_view commandLine) {
  // The flag is found anywhere in the command line, including inside another argument.
  return commandLine.find("--verify-only") != std::string_view::npos;
}

std::wstring installerPathFromTempFolder(const std::wstring& tempFolder, uint32_t reportedChars,
                                         uint32_t bufferChars) {
  // 0 is a failure; a count at or above the buffer size is the size the
  // folder would have needed, and the buffer holds nothing usable.
  if (reportedChars == 0 || reportedChars >= bufferChars || tempFolder.empty()) return {};
  std::wstring path = tempFolder;
  // A separator is added only when the folder does not already end with a backslash.
  if (path.back() != L'\\') path += L'\\';
  // The file name is ASCII, so each byte is widened to one wide character.
  for (char c : kInstallerFileName) path += static_cast<wchar_t>(c);
  return path;
}

std::string questionText(std::string_view offeredVersion) {
  // The offered version is placed unescaped between two fixed texts.
  std::string text = "发现已签名更新：";
  text += offeredVersion;
  text += "\n\n将从 Halcyra 官方 HTTPS 域名下载并校验 SHA-256。\n是否继续？";
  return text;
}

}  // namespace updater
