// The content-motion probe's GPU side: one-texel copies into a 4 x 4 staging
// texture and the read of the other one.
#include <cstring>

#include "gpu/compositor.h"
#include "gpu/motion_probe_win.h"
#include "gpu/pipeline_win.h"
#include "gpu/readback.h"

// Queues sixteen one-texel copies on the context without waiting; the bit mask picks one of the
// two staging textures, so any index, even a negative one, selects a valid slot. Each point must
// lie inside mip 0, since its coordinates become the copy box.
void copyMotionTexels(int32_t stagingIndex, const IntPoint* points) {
  GpuPipeline& g = gpuPipeline;
  ID3D11Texture2D* staging = g.motionStaging[stagingIndex & 1];
  if (!staging || !g.captureTexture || !g.context) return;
  for (UINT k = 0; k < 16; ++k) {
    D3D11_BOX box;
    box.left = static_cast<UINT>(points[k].x);
    box.top = static_cast<UINT>(points[k].y);
    box.front = 0;
    box.right = box.left + 1;
    box.bottom = box.top + 1;
    box.back = 1;
    // Texel k lands at column k % 4, row k / 4, so point 6 goes to (2, 1).
    g.context->CopySubresourceRegion(staging, 0, k % 4, k / 4, 0, g.captureTexture, 0, &box);
  }
}

bool readMotionTexels(int32_t stagingIndex, uint64_t* texels) {
  GpuPipeline& g = gpuPipeline;
  ID3D11Texture2D* staging = g.motionStaging[stagingIndex & 1];
  if (!staging || !g.context) return false;
  D3D11_MAPPED_SUBRESOURCE mapped;
  std::memset(&mapped, 0, sizeof(mapped));
  if (FAILED(g.context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped)) || !mapped.pData) return false;
  const size_t texelBytes = isEightBytePixelFormat(g.captureFormat) ? 8 : 4;
  const auto* base = static_cast<const unsigned char*>(mapped.pData);
  for (size_t j = 0; j < 4; ++j) {
    for (size_t i = 0; i < 4; ++i) {
      const unsigned char* src = base + j * mapped.RowPitch + i * texelBytes;
      uint64_t word = 0;
      // Byte b fills bits 8b to 8b + 7, so the texel's first byte in memory is the word's lowest,
      // and index 4j + i is the k that the copy used.
      for (size_t b = 0; b < texelBytes; ++b) word |= static_cast<uint64_t>(src[b]) << (8 * b);
      texels[4 * j + i] = word;
    }
  }
  g.context->Unmap(staging, 0);
  return true;
}
