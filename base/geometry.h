// The small geometry every layer shares: screen and monitor points, the
// covered output's rectangle, and the exact distance between two points.
#pragma once

#include <cstdint>

// A point in screen pixels (what GetCursorPos reports).
struct IntPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// A point in monitor pixels (screen pixels minus the covered output's left
// and top).
struct FloatPoint {
  float x = 0.0f;
  float y = 0.0f;
};

inline bool operator==(const IntPoint& a, const IntPoint& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const IntPoint& a, const IntPoint& b) { return !(a == b); }

// Screen pixels to monitor pixels of the output whose top-left corner is
// origin. The differences are taken in 64 bits, so far-apart desktop
// coordinates cannot overflow before the conversion.
inline FloatPoint monitorPixels(IntPoint screen, IntPoint origin) {
  return FloatPoint{static_cast<float>(static_cast<int64_t>(screen.x) - origin.x),
                    static_cast<float>(static_cast<int64_t>(screen.y) - origin.y)};
}

// The covered output in screen (virtual-desktop) pixels. left and top may be
// negative; width and height are the duplication mode's size.
struct OutputRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The half-resolution size for an output dimension: n / 2 when n > 3, else 1.
inline uint32_t halfResExtent(int32_t n) { return n > 3 ? static_cast<uint32_t>(n / 2) : 1u; }

// (a - b) squared in x plus in y, exact for any two 32-bit points and
// saturating at the top of the unsigned range.
uint64_t squaredDistance(IntPoint a, IntPoint b);
