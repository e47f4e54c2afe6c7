// The rules of the half-resolution read-back, apart from the platform calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// DXGI formats 10 to 14 (R16G16B16A16_*) hold 8 bytes a texel; every other
// capture format is read as 4.
bool isEightBytePixelFormat(uint32_t dxgiFormat);

// Copies h rows of w 32-bit pixels from mapped memory whose rows start every
// rowPitch bytes into pixels (resized to w * h, row after row, no gaps).
// False, with pixels unchanged, when the array cannot grow to that size.
bool copyPitchedRows(const void* mapped, uint32_t rowPitch, uint32_t w, uint32_t h, std::vector<uint32_t>& pixels);
