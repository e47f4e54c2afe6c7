// Writes 8-bit RGB PNG files (stored, uncompressed) from BGRA pixels, so a
// test's screen capture can be looked at with any image viewer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// pixels: width x height, row by row from the top, each 0xAARRGGBB.
bool writePng(const std::wstring& path, int width, int height, const std::vector<uint32_t>& pixels);
