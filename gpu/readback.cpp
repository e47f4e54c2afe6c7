#include "gpu/readback.h"

#include <cstring>
#include <new>
#include <stdexcept>

bool isEightBytePixelFormat(uint32_t dxgiFormat) { return dxgiFormat >= 10 && dxgiFormat <= 14; }

bool copyPitchedRows(const void* mapped, uint32_t rowPitch, uint32_t w, uint32_t h, std::vector<uint32_t>& pixels) {
  const uint64_t count = static_cast<uint64_t>(w) * h;
  if (count > pixels.max_size()) return false;
  // The array belongs to the caller; a growth that fails leaves it as it was
  // and reports false instead of taking the program down.
  try {
    pixels.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  const auto* src = static_cast<const unsigned char*>(mapped);
  for (uint32_t y = 0; y < h; ++y) {
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * w, src + static_cast<std::size_t>(y) * rowPitch,
                static_cast<std::size_t>(w) * 4u);
  }
  return true;
}
