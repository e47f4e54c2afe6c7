// Which turns of a duplicated output the overlay covers, and the line for
// one it refuses.
#include <gtest/gtest.h>

#include <string>

#include "gpu/output_rotation.h"

namespace {

TEST(OutputRotation, OnlyAnUnturnedOutputIsCoveredAndARefusalNamesTheTurn) {
  struct Row {
    uint32_t rotation;
    bool covered;
    const char* line;  // for a refused one
  };
  const Row rows[] = {
      {DxgiRotationIdentity, true, nullptr},
      {DxgiRotationUnspecified, true, nullptr},
      {DxgiRotation90, false, "DXGI output rotated (ROTATE90); overlay needs an unrotated monitor"},
      {DxgiRotation180, false, "DXGI output rotated (ROTATE180); overlay needs an unrotated monitor"},
      {DxgiRotation270, false, "DXGI output rotated (ROTATE270); overlay needs an unrotated monitor"},
      // A value no DXGI of today reports is no promise of an unturned surface.
      {5, false, "DXGI output rotated (rotation=5); overlay needs an unrotated monitor"},
      {0xFFFFFFFFu, false, "DXGI output rotated (rotation=4294967295); overlay needs an unrotated monitor"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rotation);
    EXPECT_EQ(overlayCoversRotation(row.rotation), row.covered);
    if (row.line) {
      EXPECT_EQ(rotatedOutputLine(row.rotation), row.line);
    }
  }
}

}  // namespace
