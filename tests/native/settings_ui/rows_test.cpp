// How a settings field shows a value and how it judges a typed text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "settings_ui/rows.h"

namespace {

std::string narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

}  // namespace

TEST(EditFormat, SecondsDropTrailingZerosOfTheFraction) {
  struct Case {
    uint32_t ms;
    const wchar_t* text;
  } cases[] = {
      {3800, L"3.8"},   {50, L"0.05"},    {1250, L"1.25"},    {1001, L"1.001"},
      {10000, L"10"},   {0, L"0"},        {51, L"0.051"},     {300, L"0.3"},
      {1010, L"1.01"},  {1100, L"1.1"},   {180000, L"180"},   {4294967295u, L"4294967.295"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatEditSeconds(c.ms), c.text) << c.ms;
}

TEST(EditFormat, FloatsTakeZeroOneOrTwoDecimals) {
  struct Case {
    double value;
    int decimals;
    const wchar_t* text;
  } cases[] = {
      {1080.0, 0, L"1080"},
      {10.4, 0, L"10"},
      {6.55f, 2, L"6.55"},                                // a float widened: 6.55000019...
      {6.72f, 2, L"6.72"},
      {static_cast<double>(0.22f) * 100.0, 1, L"22.0"},  // fog shown as percent
      {static_cast<double>(0.94f) * 100.0, 1, L"94.0"},
      {4.25, 5, L"4.25"},                                 // any other count is two
      {0.0, 0, L"0"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatEditFloat(c.value, c.decimals), c.text) << c.value;
}

TEST(EditGrammar, SecondsFieldTextsAsTheResidualBoxJudgesThem) {
  constexpr uint32_t kRefused = UINT32_MAX;
  struct Case {
    std::wstring text;
    uint32_t ms;  // kRefused: the read fails
  } cases[] = {
      {L"3.8", 3800},
      {L"  3.8", 3800},          // blanks before
      {L"3.8   ", 3800},         // blanks after
      {L"\t3.8", 3800},          // any white space before the number is skipped
      {L"3.80", 3800},
      {L"+3.8", 3800},
      {L"1e1", 10000},           // an exponent
      {L"0.3", 300},             // both bounds are included
      {L"10", 10000},
      {L"0.2999", kRefused},
      {L"10.0001", kRefused},
      {L"3.8\t", kRefused},      // only blanks may follow
      {L"3.8s", kRefused},       // a unit
      {L"3,8", kRefused},        // a decimal comma
      {L"3.8 4", kRefused},      // a second number
      {L"", kRefused},
      {L"   ", kRefused},
      {L"s", kRefused},
      {L"inf", kRefused},
      {L"nan", kRefused},
      {L"-3.8", kRefused},
  };
  for (const auto& c : cases) {
    uint32_t out = 4242;
    const bool ok = parseEditSeconds(c.text, 0.3, 10, out);
    if (c.ms == kRefused) {
      EXPECT_FALSE(ok) << "\"" << narrow(c.text) << "\"";
      EXPECT_EQ(out, 4242u) << "a refused read leaves its output alone: \"" << narrow(c.text) << "\"";
    } else {
      EXPECT_TRUE(ok) << "\"" << narrow(c.text) << "\"";
      EXPECT_EQ(out, c.ms) << "\"" << narrow(c.text) << "\"";
    }
  }
}

TEST(EditGrammar, MillisecondsAreRoundedHalfAwayFromZero) {
  struct Case {
    const wchar_t* text;
    uint32_t ms;
  } cases[] = {
      {L"0.0505", 51},  // a fade of 0.0505 s saves 51 ms
      {L"0.0025", 3},   // 2.5 ms: away from zero, not to the even 2
      {L"1.0005", 1001},
      {L"1.001", 1001},  // 1000.9999... in binary
      {L"0.0004", 0},
  };
  for (const auto& c : cases) {
    uint32_t out = 0;
    ASSERT_TRUE(parseEditSeconds(c.text, 0, 3, out)) << narrow(c.text);
    EXPECT_EQ(out, c.ms) << narrow(c.text);
  }
}

TEST(EditGrammar, FloatFieldsAndTheirBounds) {
  struct Case {
    const wchar_t* text;
    double min;
    double max;
    bool ok;
    float value;
  } cases[] = {
      {L"6.55", 1, 9.5, true, 6.55f},
      {L"9.5", 1, 9.5, true, 9.5f},
      {L"1", 1, 9.5, true, 1.0f},
      {L"9.51", 1, 9.5, false, 0},
      {L"0.99", 1, 9.5, false, 0},
      {L"0", 0, 400, true, 0.0f},   // an edge feather of 0 is allowed
      {L"  ", 0, 400, false, 0},    // blanks alone are not a number
      {L"1e400", 0, 400, false, 0}, // overflows to infinity
      {L"10.5", 2, 120, true, 10.5f},
  };
  for (const auto& c : cases) {
    float out = -1.0f;
    EXPECT_EQ(parseEditFloat(c.text, c.min, c.max, out), c.ok) << narrow(c.text);
    EXPECT_EQ(out, c.ok ? c.value : -1.0f) << narrow(c.text);
  }
}

TEST(EditGrammar, OnlyTheFirst63CharactersAreJudged) {
  // The box is read into 64 wide characters: a stray character beyond the
  // 63rd is never seen, one within them is.
  std::wstring unseen = L"3.8" + std::wstring(60, L' ') + L"x";
  ASSERT_EQ(unseen.size(), 64u);
  std::wstring seen = L"3.8" + std::wstring(59, L' ') + L"x";
  ASSERT_EQ(seen.size(), 63u);
  uint32_t ms = 0;
  EXPECT_TRUE(parseEditSeconds(unseen, 0.3, 10, ms));
  EXPECT_EQ(ms, 3800u);
  EXPECT_FALSE(parseEditSeconds(seen, 0.3, 10, ms));
  // A number that only ends after the 63rd character is cut there.
  std::wstring longNumber = std::wstring(60, L' ') + L"1.2345";
  EXPECT_TRUE(parseEditSeconds(longNumber, 0, 10, ms));
  EXPECT_EQ(ms, 1200u);
}
