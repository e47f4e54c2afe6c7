#include "gpu/output_rotation.h"

bool overlayCoversRotation(uint32_t dxgiRotation) {
  // Unspecified tells of no turn: the surface is taken as the desktop shows it.
  return dxgiRotation == DxgiRotationIdentity || dxgiRotation == DxgiRotationUnspecified;
}

std::string rotatedOutputLine(uint32_t dxgiRotation) {
  std::string name;
  switch (dxgiRotation) {
    case DxgiRotation90: name = "ROTATE90"; break;
    case DxgiRotation180: name = "ROTATE180"; break;
    case DxgiRotation270: name = "ROTATE270"; break;
    default: name = "rotation=" + std::to_string(dxgiRotation); break;
  }
  return "DXGI output rotated (" + name + "); overlay needs an unrotated monitor";
}
