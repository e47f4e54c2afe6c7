/*
 * Turns milliseconds and numbers into edit-box text and judges typed text back into them. Both
 * parsers share one private check: it copies the text into a terminated buffer, converts it with
 * wcstod, then accepts only trailing blanks and a finite value within range. The seconds parser
 * then rounds the accepted value to milliseconds.
 */
#include "settings_ui/rows.h"

#include <cmath>
#include <cwchar>

namespace {

bool parseFieldNumber(std::wstring_view text, double min, double max, double& out) {
  // A copy with its own terminator: the conversion reads up to a null.
  wchar_t buffer[EditTextLimit + 1] = {};
  // Longer text is cut to EditTextLimit characters, and the zeroed buffer's last slot stays the
  // terminator.
  const std::size_t length = text.size() < EditTextLimit ? text.size() : EditTextLimit;
  for (std::size_t i = 0; i < length; ++i) buffer[i] = text[i];

  wchar_t* end = nullptr;
  const double value = std::wcstod(buffer, &end);
  if (end == buffer) return false;  // no number at all
  // Only blanks may follow the number: "2.5  " gives 2.5, while "2.5s" or "2.5\t" fails.
  for (const wchar_t* p = end; *p != L'\0'; ++p) {
    if (*p != L' ') return false;
  }
  // Checked before the range, since every comparison with NaN is false and would let it through
  // the range test.
  if (!std::isfinite(value)) return false;
  if (value < min || value > max) return false;
  out = value;
  return true;
}

}  // namespace

std::wstring formatEditSeconds(uint32_t ms) {
  const unsigned long s = ms / 1000;
  const unsigned long r = ms % 1000;
  wchar_t text[32] = {};
  // The shortest exact fraction is chosen: 1050 gives r = 50, which fails the test by 100 but
  // passes the one by 10, so "1.05".
  if (r == 0) {
    std::swprintf(text, 32, L"%lu", s);
  } else if (r % 100 == 0) {
    std::swprintf(text, 32, L"%lu.%lu", s, r / 100);
  } else if (r % 10 == 0) {
    std::swprintf(text, 32, L"%lu.%02lu", s, r / 10);
  } else {
    std::swprintf(text, 32, L"%lu.%03lu", s, r);
  }
  return text;
}

std::wstring formatEditFloat(double value, int decimals) {
  // Any count other than 0 or 1, negative ones included, falls to two decimals.
  const wchar_t* format = decimals == 0 ? L"%.0f" : decimals == 1 ? L"%.1f" : L"%.2f";
  wchar_t text[48] = {};
  std::swprintf(text, 48, format, value);
  return text;
}

bool parseEditFloat(std::wstring_view text, double min, double max, float& out) {
  double value = 0.0;
  if (!parseFieldNumber(text, min, max, value)) return false;
  out = static_cast<float>(value);
  return true;
}

bool parseEditSeconds(std::wstring_view text, double min, double max, uint32_t& out) {
  double seconds = 0.0;
  if (!parseFieldNumber(text, min, max, seconds)) return false;
  // llround rounds half away from zero: 0.0005 s is 0.5 ms and becomes 1.
  const long long ms = std::llround(seconds * 1000.0);
  // Only a caller's range reaching below 0 or beyond 49 days could get here.
  if (ms < 0 || ms > static_cast<long long>(UINT32_MAX)) return false;
  out = static_cast<uint32_t>(ms);
  return true;
}
