/*
 * Pins down the updater's pure rule functions with table-driven cases: a plain JSON string lookup,
 * base64url normalisation, a strict version grammar and its ordering, the payload product and
 * channel check, the ordered policy checks on an offered update, digest formatting and matching,
 * command-line flag detection, installer path building and the prompt text. Each row pairs a
 * literal input with the exact result expected. A failing row streams its input, so the failing
 * case can be found inside a single test. No test shares state with another; each calls the
 * functions directly.
 */
#include "updater/update_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace updater {
namespace {

// The lookup behaves as a substring search for the quoted key followed at once by a colon and a
// quote, and the rows pin every consequence of that. Whitespace defeats it and nesting is ignored.
// The needle carries the key's opening quote, so "xkey" cannot match "key". In the escaped row the
// backslash sits between the key's closing quote and the colon, so the needle text never appears
// there.
TEST(ExtractJsonString, FindsTheFirstNeedleAnywhere) {
  struct Case {
    const char* text;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"payload":"abc","signature":"def"})", "payload", "abc"},
      {R"({"payload":"abc","signature":"def"})", "signature", "def"},
      // A blank after the colon hides the key.
      {R"({"payload": "abc"})", "payload", ""},
      {R"({"payload" :"abc"})", "payload", ""},
      // The first occurrence wins, at any depth.
      {R"({"x":{"version":"1.0.0"},"version":"9.9.9"})", "version", "1.0.0"},
      // Escaped quotes do not form a needle.
      {R"({"note":"\"url\":\"https://a/\"","url":"https://b/"})", "url", "https://b/"},
      // The value ends at the next double quote, escaped or not.
      {R"({"k":"a\"b"})", "k", R"(a\)"},
      {R"({"k":"")", "k", ""},
      // No closing quote, no value.
      {R"({"k":"abc)", "k", ""},
      // Key names must match whole: "xkey" is not "key".
      {R"({"xkey":"1","key":"2"})", "key", "2"},
      {"", "k", ""},
  };
  for (const auto& c : cases) {
    // All rows share one test name, so the streamed text and key are what identify a failing row.
    EXPECT_EQ(extractJsonString(c.text, c.key), c.expected) << c.text << " / " << c.key;
  }
}

// After '-' becomes '+' and '_' becomes '/', the length modulo 4 decides the padding. "ab-_cd" has
// 6 characters, remainder 2, so two '=' are appended; remainder 3 gets one. Remainder 1 can never
// decode, and existing padding counts towards the length, so "abcd=" fails while "abc=" stays as
// it is.
TEST(NormalizeBase64Url, MapsTheUrlAlphabetAndPads) {
  struct Case {
    const char* in;
    bool ok;
    const char* out;
  };
  const Case cases[] = {
      {"", true, ""},
      {"-_-_", true, "+/+/"},
      {"ab-_cd", true, "ab+/cd=="},       // remainder 2
      {"abc", true, "abc="},              // remainder 3
      {"abcd", true, "abcd"},             // remainder 0
      {"abcd=", false, ""},               // remainder 1 cannot decode
      {"abcde", false, ""},
      {"abc=", true, "abc="},             // padding already there
      {"ab==", true, "ab=="},
      {"a+/b", true, "a+/b"},             // the standard alphabet passes through
  };
  for (const auto& c : cases) {
    // normalizeBase64Url edits its argument in place and returns success, so each row works on a
    // fresh copy of the input.
    std::string text = c.in;
    EXPECT_EQ(normalizeBase64Url(text), c.ok) << c.in;
    // After a failed call the string is not checked, so these rows promise nothing about what it
    // holds.
    if (c.ok) {
      EXPECT_EQ(text, c.out) << c.in;
    }
  }
}

// Expected values are {major, minor, patch, channelRank, number}. From the rows, a bare release
// ranks 3, "beta" 1, "rc" 2 and any other tag 0, including "RC" and tags containing '-'. The
// number is the integer after the tag's last dot, or 0 without one: "nightly-7.4" gives rank 0,
// number 4. Rejected inputs include surrounding blanks, signs, empty or extra components, an empty
// tag, a trailing dot, a tag longer than 15 characters, and numbers beyond 32 signed bits.
TEST(ParseVersion, AcceptsTheGrammarAndRejectsEverythingElse) {
  struct Case {
    const char* text;
    bool ok;
    VersionInfo v;
  };
  const Case cases[] = {
      {"1.0.0", true, {1, 0, 0, 3, 0}},
      {"1.0.1-beta", true, {1, 0, 1, 1, 0}},
      {"1.0.1-beta.2", true, {1, 0, 1, 1, 2}},
      {"1.0.1-rc.1", true, {1, 0, 1, 2, 1}},
      {"1.0.1-RC.1", true, {1, 0, 1, 0, 1}},  // tags compare case-sensitively
      {"1.0.1-x", true, {1, 0, 1, 0, 0}},
      {"2.10.300-nightly-7.4", true, {2, 10, 300, 0, 4}},
      {"0.0.0", true, {0, 0, 0, 3, 0}},
      {"2147483647.0.0", true, {2147483647, 0, 0, 3, 0}},
      {"1.0.1-abcdefghijklmno.1", true, {1, 0, 1, 0, 1}},  // 15-character tag
      {"1.0.1-abcdefghijklmnop.1", false, {}},            // 16 characters
      {"2147483648.0.0", false, {}},  // beyond 32 signed bits
      {"1.0.0-beta.4294967297", false, {}},
      {"1.0", false, {}},
      {"", false, {}},
      {"abc", false, {}},
      {"1.0.0.0", false, {}},
      {"1.0.0 ", false, {}},
      {" 1.0.0", false, {}},
      {"1.0.0x", false, {}},
      {"+1.0.0", false, {}},
      {"-1.0.0", false, {}},
      {"1.-1.0", false, {}},
      {"1..0", false, {}},
      {"1.0.0-", false, {}},
      {"1.0.0-.1", false, {}},
      {"1.0.0-beta.", false, {}},
      {"1.0.0-beta.x", false, {}},
      {"1.0.0-beta.1.2", false, {}},
      {"1.0.0-beta.-1", false, {}},
      {"1.0.0-be ta.1", false, {}},
      {"1.0.0-bet\"a", false, {}},
  };
  for (const auto& c : cases) {
    VersionInfo v;
    // major is preset to 99, so a call that reports success but never writes major fails the
    // comparison below.
    v.major = 99;
    EXPECT_EQ(parseVersion(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v.major, c.v.major) << c.text;
      EXPECT_EQ(v.minor, c.v.minor) << c.text;
      EXPECT_EQ(v.patch, c.v.patch) << c.text;
      EXPECT_EQ(v.channelRank, c.v.channelRank) << c.text;
      EXPECT_EQ(v.number, c.v.number) << c.text;
    }
  }
}

// The list is in strictly ascending release order. Every ordered pair is compared, 12 x 12 = 144
// comparisons, so the result must be exactly -1, 0 or 1 and antisymmetric. "1.0.1-x" (rank 0)
// sorts below "1.0.1-beta.1" (rank 1), and "1.0.0-beta" below "1.0.0-rc.3". Every pre-release of
// 1.0.1 lies above the 1.0.0 release.
TEST(CompareVersions, FollowsTheReleaseOrder) {
  const char* ascending[] = {"0.9.9",        "1.0.0-beta",   "1.0.0-rc.3", "1.0.0",
                             "1.0.1-x",      "1.0.1-beta.1", "1.0.1-beta.2", "1.0.1-rc.1",
                             "1.0.1",        "1.0.2-alpha.9", "1.1.0",     "10.0.0"};
  const size_t count = sizeof ascending / sizeof ascending[0];
  for (size_t i = 0; i < count; ++i) {
    for (size_t j = 0; j < count; ++j) {
      VersionInfo a;
      VersionInfo b;
      // ASSERT stops at the first entry that fails to parse, since comparing an unparsed
      // VersionInfo would mean nothing.
      ASSERT_TRUE(parseVersion(ascending[i], a)) << ascending[i];
      ASSERT_TRUE(parseVersion(ascending[j], b)) << ascending[j];
      // The sign comes from the positions: i = 0, j = 3 ("0.9.9" against "1.0.0") expects -1.
      const int expected = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(compareVersions(a, b), expected) << ascending[i] << " vs " << ascending[j];
    }
  }
}

// Both exact key-value texts must appear, in either order and anywhere in the payload. The closing
// quote is part of the match, so a longer product name fails. So does another channel, a blank
// after the colon, a change of letter case, or an empty payload.
TEST(PayloadNamesProductAndChannel, NeedsBothExactSequences) {
  EXPECT_TRUE(payloadNamesProductAndChannel(R"({"product":"Halcyra","channel":"beta"})"));
  EXPECT_TRUE(payloadNamesProductAndChannel(R"({"channel":"beta","x":1,"product":"Halcyra"})"));
  EXPECT_FALSE(payloadNamesProductAndChannel(R"({"product":"HalcyraPro","channel":"beta"})"));
  EXPECT_FALSE(payloadNamesProductAndChannel(R"({"product":"Halcyra","channel":"rc"})"));
  EXPECT_FALSE(payloadNamesProductAndChannel(R"({"product": "Halcyra","channel":"beta"})"));
  EXPECT_FALSE(payloadNamesProductAndChannel(R"({"product":"halcyra","channel":"beta"})"));
  EXPECT_FALSE(payloadNamesProductAndChannel(""));
}

// The first failing check is reported, in a fixed order: empty version; digest length of exactly
// 64; scheme, exact host and download folder prefix; the URL's characters; and the version syntax
// last. So "junk" with an http URL reports the URL, not the version. The host is compared byte for
// byte: a longer host, a port, upper case, or the folder without its trailing slash all fall
// outside.
TEST(CheckPolicy, OrderAndRules) {
  const std::string digest(64, 'a');
  const char* host = "updates.example.org";
  struct Case {
    const char* version;
    std::string digest;
    const char* url;
    PolicyResult expected;
  };
  // Path characters may be letters, digits, '/', '_', '~', '-' and '.', yet a ".." segment is
  // refused while "...x" passes, so the check works on segments, not substrings. '%', '?', a
  // backslash, a blank and non-ASCII bytes are all refused.
  const Case cases[] = {
      {"1.0.1", digest, "https://updates.example.org/halcyra-demo/download/Setup-1.0.1.exe", PolicyResult::Ok},
      {"1.0.1", digest, "https://updates.example.org/halcyra-demo/download/a/b_c~d.exe", PolicyResult::Ok},
      {"1.0.1", digest, "https://updates.example.org/halcyra-demo/download/...x", PolicyResult::Ok},
      // The digest's characters are checked later, by the digest comparison.
      {"1.0.1", std::string(64, 'z'), "https://updates.example.org/halcyra-demo/download/x", PolicyResult::Ok},
      // Order: version, digest, url, version syntax.
      {"", "", "http://x/", PolicyResult::EmptyVersion},
      {"1.0.1", std::string(63, 'a'), "http://x/", PolicyResult::BadDigestLength},
      {"1.0.1", std::string(65, 'a'), "https://updates.example.org/halcyra-demo/download/x", PolicyResult::BadDigestLength},
      {"junk", digest, "http://updates.example.org/halcyra-demo/download/x", PolicyResult::UrlOutsideDownloadFolder},
      {"1.0.1", digest, "https://updates.example.org/halcyra-demo/other/x", PolicyResult::UrlOutsideDownloadFolder},
      {"1.0.1", digest, "https://updates.example.org.evil.net/halcyra-demo/download/x", PolicyResult::UrlOutsideDownloadFolder},
      {"1.0.1", digest, "https://updates.example.org:8443/halcyra-demo/download/x", PolicyResult::UrlOutsideDownloadFolder},
      {"1.0.1", digest, "https://UPDATES.example.org/halcyra-demo/download/x", PolicyResult::UrlOutsideDownloadFolder},
      {"1.0.1", digest, "https://updates.example.org/halcyra-demo/download", PolicyResult::UrlOutsideDownloadFolder},
      {"1.0.1", digest, "https://updates.example.org/halcyra-demo/download/../x.exe", PolicyResult::UrlBadCharacters},
      {"1.0.1", digest, "https://updates.example.org/halcyra-demo/download/a/../../x", PolicyResult::UrlBadCharacters},
      {"1.0.1", digest, "https://updates.example.org/halcyra-demo/download/a/..", PolicyResult::UrlBadCharacters},
      {"1.0.1", digest, "https://updates.example.org/halcyra-demo/download/%2e%2e/x", PolicyResult::UrlBadCharacters},
      {"1.0.1", digest, "https://updates.example.org/halcyra-demo/download/x?y=1", PolicyResult::UrlBadCharacters},
      {"1.0.1", digest, "https://updates.example.org/halcyra-demo/download/x\\..\\y", PolicyResult::UrlBadCharacters},
      {"1.0.1", digest, "https://updates.example.org/halcyra-demo/download/a b", PolicyResult::UrlBadCharacters},
      {"1.0.1", digest, "https://updates.example.org/halcyra-demo/download/\xc3\xa9", PolicyResult::UrlBadCharacters},
      {"1.0", digest, "https://updates.example.org/halcyra-demo/download/x", PolicyResult::UnparsableVersion},
      {"latest", digest, "https://updates.example.org/halcyra-demo/download/x", PolicyResult::UnparsableVersion},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(checkPolicy(c.version, c.digest, c.url, host), c.expected) << c.version << " " << c.url;
  }
}

// The result is the path left after the scheme and the given host, leading slash kept.
TEST(DownloadPath, StripsSchemeAndHost) {
  EXPECT_EQ(downloadPathFromUrl("https://localhost/halcyra-demo/download/a.exe", "localhost"),
            "/halcyra-demo/download/a.exe");
}

TEST(Digest, LowerHexAndCaseInsensitiveMatch) {
  // Each byte becomes two lowercase digits, zero-padded, so 0x00 gives "00" and 0x0f gives "0f".
  // Matching ignores letter case but fails on a different last character or a shorter string.
  const uint8_t bytes[] = {0x00, 0x0f, 0xa5, 0xff};
  EXPECT_EQ(toLowerHex(bytes, sizeof bytes), "000fa5ff");
  EXPECT_TRUE(digestMatches("000fa5ff", "000FA5FF"));
  EXPECT_TRUE(digestMatches("000fa5ff", "000fA5fF"));
  EXPECT_FALSE(digestMatches("000fa5ff", "000fa5fe"));
  EXPECT_FALSE(digestMatches("000fa5ff", "000fa5f"));
  EXPECT_FALSE(digestMatches("000fa5ff", "000fa5fg"));
}

// The flag is found by a bare substring search, so it counts even when glued to other text, while
// a prefix of it does not.
TEST(VerifyOnly, AnywhereInTheCommandLine) {
  EXPECT_TRUE(wantsVerifyOnly("--verify-only"));
  EXPECT_TRUE(wantsVerifyOnly("/x --verify-only y"));
  EXPECT_TRUE(wantsVerifyOnly("x--verify-onlyx"));
  EXPECT_FALSE(wantsVerifyOnly(""));
  EXPECT_FALSE(wantsVerifyOnly("--verify"));
}

// The second argument is the count a temporary-folder query reported, the third the buffer
// capacity. A count of 0, or one at or above the capacity, yields an empty path; with capacity
// 260, a count of 259 succeeds and 260 fails. The function goes by the reported count rather than
// the string's own length. A backslash is inserted only when the folder lacks one.
TEST(InstallerPath, NeedsAUsableTemporaryFolder) {
  EXPECT_EQ(installerPathFromTempFolder(L"C:\\Temp\\", 8, 260), L"C:\\Temp\\Halcyra-SignedUpdate.exe");
  EXPECT_EQ(installerPathFromTempFolder(L"C:\\Temp", 7, 260), L"C:\\Temp\\Halcyra-SignedUpdate.exe");
  // Failed call, or the size the folder would have needed.
  EXPECT_EQ(installerPathFromTempFolder(L"", 0, 260), L"");
  EXPECT_EQ(installerPathFromTempFolder(L"", 300, 260), L"");
  EXPECT_EQ(installerPathFromTempFolder(L"C:\\x\\", 260, 260), L"");
  EXPECT_EQ(installerPathFromTempFolder(L"C:\\x\\", 259, 260), L"C:\\x\\Halcyra-SignedUpdate.exe");
}

// The prompt embeds the offered version verbatim in fixed text and is compared exactly, so any
// change of wording breaks this test.
TEST(Question, NamesTheOfferedVersion) {
  EXPECT_EQ(questionText("1.0.1-beta"),
            "发现已签名更新：1.0.1-beta\n\n将从 Halcyra 官方 HTTPS 域名下载并校验 SHA-256。\n是否继续？");
}

}  // namespace
}  // namespace updater
