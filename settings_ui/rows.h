// The text of one settings field: how a value is shown in an edit box and how
// the typed text is judged. Shared by both settings windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// An edit box is read into 64 wide characters, so at most this many count.
constexpr std::size_t EditTextLimit = 63;

// Milliseconds as seconds without trailing zeros in the fraction:
// 3800 -> "3.8", 50 -> "0.05", 1001 -> "1.001", 10000 -> "10", 0 -> "0".
std::wstring formatEditSeconds(uint32_t ms);
// "%.0f" for 0 decimals, "%.1f" for 1, "%.2f" for any other count.
std::wstring formatEditFloat(double value, int decimals);

// One finite number within [min, max], both ends included: leading white
// space, then what the standard conversion takes, then blanks (U+0020) alone
// up to the end. A tab, a comma, a unit or a second number behind it fails,
// and so does a text without a number. Only the first EditTextLimit
// characters are judged. On failure out is left as it was.
bool parseEditFloat(std::wstring_view text, double min, double max, float& out);
// The same grammar in seconds; out receives the milliseconds, rounded half
// away from zero.
bool parseEditSeconds(std::wstring_view text, double min, double max, uint32_t& out);
