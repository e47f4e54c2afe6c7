#include <cstring>
// The half-resolution read-back's rules: the size, the pitched rows, the
// refused formats.
#include <gtest/gtest.h>

#include "gpu/compositor.h"
#include "gpu/readback.h"

namespace {

TEST(HalfResReadBack, ExtentRule) {
  const std::pair<int32_t, uint32_t> rows[] = {{1920, 960}, {1080, 540}, {4, 2}, {5, 2}, {3, 1}, {2, 1}, {1, 1},
                                               {0, 1},      {-8, 1}};
  for (const auto& [n, half] : rows) EXPECT_EQ(halfResExtent(n), half) << n;
}

TEST(HalfResReadBack, RowsHonourThePitch) {
  // 3 x 2 pixels in rows of 20 bytes: the 8 padding bytes of each row are
  // not pixels.
  std::vector<unsigned char> mapped(40, 0xEE);
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 3; ++x) {
      const uint32_t v = 0xFF000000u | (y << 8) | x;
      std::memcpy(&mapped[y * 20 + x * 4], &v, 4);
    }
  std::vector<uint32_t> pixels(100, 5u);  // longer than needed: shrinks
  ASSERT_TRUE(copyPitchedRows(mapped.data(), 20, 3, 2, pixels));
  EXPECT_EQ(pixels, (std::vector<uint32_t>{0xFF000000u, 0xFF000001u, 0xFF000002u, 0xFF000100u, 0xFF000101u,
                                           0xFF000102u}));
}

TEST(HalfResReadBack, AFailedGrowthLeavesTheArrayAlone) {
  std::vector<uint32_t> pixels(3, 7u);
  const unsigned char dummy[4] = {};
  EXPECT_FALSE(copyPitchedRows(dummy, 4, 0xFFFFFFFFu, 0xFFFFFFFFu, pixels));
  EXPECT_EQ(pixels, std::vector<uint32_t>(3, 7u));
}

TEST(HalfResReadBack, EightByteFormatsAreRefused) {
  for (uint32_t f = 0; f < 140; ++f) EXPECT_EQ(isEightBytePixelFormat(f), f >= 10 && f <= 14) << f;
}

}  // namespace
