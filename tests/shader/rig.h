// A headless Vulkan rig on Mesa's CPU driver (lavapipe) that runs our HLSL,
// compiled by glslang's HLSL front end, as the program's full-screen pass:
// one triangle, cbuffer at b0, texture at t0, sampler at s0.
#pragma once

#include <vulkan/vulkan.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rig {

// SPIR-V from HLSL text with glslangValidator; empty with *error set on failure.
// stage: "vert" or "frag".
std::vector<uint32_t> compileHlsl(const std::string& text, const std::string& stage, std::string* error);
// spirv-val on the words (Vulkan 1.1 rules); empty text when valid.
std::string validateSpirv(const std::vector<uint32_t>& words);
// Member name -> Offset decoration of the struct type named blockName.
std::map<std::string, uint32_t> blockOffsets(const std::vector<uint32_t>& words, const std::string& blockName);

struct Texture {
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;
  uint32_t width = 0, height = 0, mips = 1;
  bool isTarget = false;
};

struct Pass {
  VkPipeline pipeline = VK_NULL_HANDLE;
};

// Mip levels of a width x height BGRA8 image: level 0 first, each level
// (w >> k) x (h >> k) texels (at least 1), row after row.
using MipChain = std::vector<std::vector<uint32_t>>;
uint32_t mipCount(uint32_t w, uint32_t h);
// A 2 x 2 box-filtered chain from level 0, as GenerateMips makes it.
MipChain boxChain(const std::vector<uint32_t>& level0, uint32_t w, uint32_t h);

class Rig {
 public:
  Rig() = default;
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // Instance and device on lavapipe; false with error() set when unusable.
  bool init();
  const std::string& error() const { return error_; }

  // A sampled BGRA8 texture with the given chain (every level given).
  Texture makeTexture(uint32_t w, uint32_t h, const MipChain& chain);
  // A sampled BGRA8 texture from level 0 alone, its other levels made on the
  // device by linear blits, each from the level above, as a driver's own
  // mip generation does (for odd sizes too).
  Texture makeBlitMipTexture(uint32_t w, uint32_t h, const std::vector<uint32_t>& level0);
  // A BGRA8 image that is drawn into, read back and sampled.
  Texture makeTarget(uint32_t w, uint32_t h);
  // A full-screen pass drawing into w x h targets.
  Pass makePass(const std::vector<uint32_t>& vs, const std::vector<uint32_t>& ps, uint32_t w, uint32_t h);

  struct Draw {
    const Pass* pass;
    const Texture* source;
    const void* constants;
    size_t constantsSize;
    const Texture* target;
  };
  // Records the draws in order (each waits for the previous one's writes),
  // submits them `repeat` times and waits; the wall time of one repetition in ms.
  double run(const std::vector<Draw>& draws, int repeat = 1);
  std::vector<uint32_t> readBack(const Texture& target);

 private:
  bool fail(const std::string& what, VkResult r);
  uint32_t memoryType(uint32_t bits, VkMemoryPropertyFlags flags);
  void makeBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VkBuffer* buffer, VkDeviceMemory* memory);
  VkCommandBuffer beginOnce();
  void endOnce(VkCommandBuffer cb);

  std::string error_;
  VkInstance instance_ = VK_NULL_HANDLE;
  VkPhysicalDevice physical_ = VK_NULL_HANDLE;
  VkDevice device_ = VK_NULL_HANDLE;
  VkQueue queue_ = VK_NULL_HANDLE;
  uint32_t queueFamily_ = 0;
  VkCommandPool pool_ = VK_NULL_HANDLE;
  VkDescriptorPool descriptorPool_ = VK_NULL_HANDLE;
  VkDescriptorSetLayout setLayout_ = VK_NULL_HANDLE;
  VkPipelineLayout pipelineLayout_ = VK_NULL_HANDLE;
  VkRenderPass renderPass_ = VK_NULL_HANDLE;
  VkSampler sampler_ = VK_NULL_HANDLE;
  std::vector<Texture> textures_;
  std::vector<VkPipeline> pipelines_;
  std::vector<VkShaderModule> modules_;
  std::vector<VkFramebuffer> framebuffers_;
  std::map<VkImageView, VkFramebuffer> framebufferOf_;
  std::vector<std::pair<VkBuffer, VkDeviceMemory>> buffers_;
};

}  // namespace rig
