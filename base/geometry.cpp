#include "base/geometry.h"

#include <limits>

uint64_t squaredDistance(IntPoint a, IntPoint b) {
  const int64_t dx = static_cast<int64_t>(a.x) - b.x;
  const int64_t dy = static_cast<int64_t>(a.y) - b.y;
  // Each magnitude is below 2^32, so each square fits; only the sum can
  // overflow, and it saturates.
  const uint64_t ax = static_cast<uint64_t>(dx < 0 ? -dx : dx);
  const uint64_t ay = static_cast<uint64_t>(dy < 0 ? -dy : dy);
  const uint64_t sx = ax * ax;
  const uint64_t sy = ay * ay;
  return sx > std::numeric_limits<uint64_t>::max() - sy ? std::numeric_limits<uint64_t>::max() : sx + sy;
}
