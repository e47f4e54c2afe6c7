/*
 * Runs the program's HLSL shaders on Vulkan's CPU driver for tests and supplies the CPU-side
 * helpers those tests compare against. compileHlsl and validateSpirv shell out to glslangValidator
 * and spirv-val through temporary files, blockOffsets reads cbuffer member offsets back out of a
 * SPIR-V module, and mipCount and boxChain build reference mip chains on the CPU. Rig owns one
 * instance, device, queue, render pass, pipeline layout and sampler; init must succeed before any
 * other member is called. Textures, targets, passes and buffers are made on demand and recorded in
 * the Rig's lists, and the destructor frees all of them after the device goes idle. run records
 * one full-screen triangle per Draw, submits it repeat times and returns the mean time, and
 * readBack then copies a target's pixels out.
 */
#include "rig.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

// The driver keeps allocations of its own until the process ends; they are
// not ours to account for.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace rig {

namespace {

// The process id in the name keeps test processes that share HALCYRA_SHADER_WORK_DIR from
// overwriting each other's files; for pid 4242 and name "vert0" the path is DIR/4242-vert0.
std::string workPath(const std::string& name) {
  return std::string(HALCYRA_SHADER_WORK_DIR) + "/" + std::to_string(getpid()) + "-" + name;
}

// Success is judged from the stream state after the insert, so both a failed open and a failed
// write return false.
bool writeText(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
  return bool(f);
}

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
std::string readText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The path macros can be null or empty, so both are rejected before asking the OS for execute
// permission.
bool toolUsable(const char* path) { return path && *path && access(path, X_OK) == 0; }

}  // namespace

// stage is glslang's stage name ("vert" or "frag"); it picks the -S stage and whether the vertex Y
// flip is added. Returns the SPIR-V words, or an empty vector with *error set, so error must not
// be null.
std::vector<uint32_t> compileHlsl(const std::string& text, const std::string& stage, std::string* error) {
  if (!toolUsable(HALCYRA_GLSLANG)) {
    *error = "glslangValidator not found: install glslang-tools (scripts/install-deps.sh)";
    return {};
  }
  // Shared by every call in the process; with the pid in workPath it gives each compile its own
  // file names.
  static int counter = 0;
  const std::string base = workPath(stage + std::to_string(counter++));
  // The log captures both stdout and stderr of the tool, so a failure message can quote the
  // compiler's diagnostics.
  const std::string src = base + ".hlsl", out = base + ".spv", log = base + ".log";
  if (!writeText(src, text)) {
    *error = "cannot write " + src;
    return {};
  }
  // b0 -> binding 0, t0 -> 1, s0 -> 2; --iy flips the vertex Y to D3D's clip space.
  std::string cmd = std::string(HALCYRA_GLSLANG) + " -D -V -S " + stage +
                    " -e main --stb 1 --ssb 2 --target-env vulkan1.1 " + (stage == "vert" ? "--iy " : "") + "-o " +
                    out + " " + src + " >" + log + " 2>&1";
  // Any nonzero status, whether from the tool or the shell, is treated as failure.
  const int rc = std::system(cmd.c_str());
  if (rc != 0) {
    *error = "glslangValidator failed:\n" + readText(log);
    return {};
  }
  const std::string bytes = readText(out);
  // The byte count is cut down to whole 32-bit words; a 1024-byte module gives 256 words. memcpy
  // is used because the string's buffer has no guaranteed word alignment.
  std::vector<uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), words.size() * 4);
  // Only reached on success, so a failed compile leaves its .hlsl and .log in the work directory.
  std::remove(src.c_str());
  std::remove(out.c_str());
  std::remove(log.c_str());
  return words;
}

// Returns an empty string only when the tool is present and the module passes; a missing tool and
// a rejected module both return a message.
std::string validateSpirv(const std::vector<uint32_t>& words) {
  if (!toolUsable(HALCYRA_SPIRV_VAL)) return "spirv-val not found: install spirv-tools (scripts/install-deps.sh)";
  static int counter = 0;
  const std::string base = workPath("val" + std::to_string(counter++));
  std::ofstream(base + ".spv", std::ios::binary)
      .write(reinterpret_cast<const char*>(words.data()), std::streamsize(words.size() * 4));
  const std::string cmd =
      std::string(HALCYRA_SPIRV_VAL) + " --target-env vulkan1.1 " + base + ".spv >" + base + ".log 2>&1";
  const int rc = std::system(cmd.c_str());
  std::string result = rc == 0 ? "" : "spirv-val: " + readText(base + ".log");
  std::remove((base + ".spv").c_str());
  std::remove((base + ".log").c_str());
  return result;
}

// Maps each member name of the struct named blockName to its Offset decoration in bytes. Two
// passes are made because the block's id must be known before its OpMemberName and
// OpMemberDecorate instructions can be matched, whatever order the names appear in.
std::map<std::string, uint32_t> blockOffsets(const std::vector<uint32_t>& words, const std::string& blockName) {
  // Opcode and decoration numbers as defined by the SPIR-V specification.
  constexpr uint32_t OpName = 5, OpMemberName = 6, OpMemberDecorate = 72, DecorationOffset = 35;
  // SPIR-V packs string literals four bytes per word, nul-terminated; this stops at the first zero
  // byte or after n words.
  auto literal = [](const uint32_t* w, size_t n) {
    std::string s;
    for (size_t i = 0; i < n * 4; ++i) {
      const char c = reinterpret_cast<const char*>(w)[i];
      if (!c) break;
      s += c;
    }
    return s;
  };
  // SPIR-V ids start at 1, so if no OpName matches, blockId stays 0, no member matches and the
  // result is empty.
  uint32_t blockId = 0;
  std::map<uint32_t, std::string> memberNames;
  std::map<uint32_t, uint32_t> memberOffsets;
  for (int pass = 0; pass < 2; ++pass) {
    // Words 0 to 4 are the module header, so the first instruction starts at word 5.
    for (size_t i = 5; i < words.size();) {
      // Each instruction's first word holds its word count in the high 16 bits and its opcode in
      // the low 16.
      const uint32_t op = words[i] & 0xFFFF, count = words[i] >> 16;
      // A zero count would never advance i, so the scan stops there instead of looping.
      if (count == 0) break;
      const uint32_t* w = &words[i];
      // When several OpName instructions carry blockName, the last one seen wins.
      if (pass == 0 && op == OpName && literal(w + 2, count - 2) == blockName) blockId = w[1];
      if (pass == 1 && op == OpMemberName && w[1] == blockId) memberNames[w[2]] = literal(w + 3, count - 3);
      if (pass == 1 && op == OpMemberDecorate && w[1] == blockId && w[3] == DecorationOffset)
        memberOffsets[w[2]] = w[4];
      i += count;
    }
  }
  std::map<std::string, uint32_t> result;
  // Members that have a name but no Offset decoration are left out of the result.
  for (const auto& [index, name] : memberNames)
    if (memberOffsets.count(index)) result[name] = memberOffsets[index];
  return result;
}

// Counts levels down to 1x1, halving each side with floor and never below 1. For 960x540 both
// sides need nine halvings (960 to 1, 540 to 1), giving 10 levels.
uint32_t mipCount(uint32_t w, uint32_t h) {
  uint32_t n = 1;
  while (w > 1 || h > 1) {
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
    ++n;
  }
  return n;
}

// Level 0 is copied as given; each next level averages 2x2 blocks per byte channel. With floor
// halving an odd side drops its last column or row, e.g. width 15 becomes 7 and column 14 is never
// read.
MipChain boxChain(const std::vector<uint32_t>& level0, uint32_t w, uint32_t h) {
  MipChain chain{level0};
  while (w > 1 || h > 1) {
    const uint32_t nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
    // src refers into chain, so it must not be used after the push_back below, which can
    // reallocate.
    const auto& src = chain.back();
    std::vector<uint32_t> dst(size_t(nw) * nh);
    for (uint32_t y = 0; y < nh; ++y)
      for (uint32_t x = 0; x < nw; ++x) {
        uint32_t out = 0;
        for (int c = 0; c < 4; ++c) {
          uint32_t sum = 0;
          for (uint32_t dy = 0; dy < 2; ++dy)
            for (uint32_t dx = 0; dx < 2; ++dx) {
              // The clamp matters once a side has already reached 1 while the other still halves,
              // e.g. 3x1: both rows read come from row 0.
              const uint32_t sx = std::min(2 * x + dx, w - 1), sy = std::min(2 * y + dy, h - 1);
              sum += (src[size_t(sy) * w + sx] >> (8 * c)) & 0xFF;
            }
          // Adding 2 rounds to nearest: channel values 10, 11, 12, 13 sum to 46, and (46 + 2) / 4
          // = 12.
          out |= ((sum + 2) / 4) << (8 * c);
        }
        dst[size_t(y) * nw + x] = out;
      }
    chain.push_back(std::move(dst));
    w = nw;
    h = nh;
  }
  return chain;
}

// Records the message and returns false so callers can write return fail(...); makePass calls it
// only for the message.
bool Rig::fail(const std::string& what, VkResult r) {
  error_ = what + " failed: VkResult " + std::to_string(int(r));
  return false;
}

// On failure error() says why; whatever was created before the failure is released by the
// destructor.
bool Rig::init() {
  // Always Mesa's CPU driver, whatever GPU drivers the machine has.
  if (access(HALCYRA_LVP_ICD, R_OK) != 0) {
    error_ = std::string("lavapipe not found at ") + HALCYRA_LVP_ICD + ": install mesa-vulkan-drivers";
    return false;
  }
  // Both variables must be set before vkCreateInstance, since the loader reads the ICD list when
  // the instance is made; overwrite is forced so the caller's environment cannot substitute
  // another driver.
  setenv("VK_ICD_FILENAMES", HALCYRA_LVP_ICD, 1);
  setenv("MESA_SHADER_CACHE_DIR", HALCYRA_MESA_CACHE_DIR, 1);
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "halcyra-shader-rig";
  // 1.1: the cbuffer's HLSL packing needs the relaxed block layout.
  app.apiVersion = VK_API_VERSION_1_1;
  VkInstanceCreateInfo ici{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  ici.pApplicationInfo = &app;
  VkResult r = vkCreateInstance(&ici, nullptr, &instance_);
  if (r != VK_SUCCESS) {
    error_ = "vkCreateInstance failed (" + std::to_string(int(r)) +
             "): is mesa-vulkan-drivers (lavapipe) installed? VK_ICD_FILENAMES should name lvp_icd.x86_64.json";
    return false;
  }
  uint32_t n = 0;
  vkEnumeratePhysicalDevices(instance_, &n, nullptr);
  std::vector<VkPhysicalDevice> devices(n);
  vkEnumeratePhysicalDevices(instance_, &n, devices.data());
  // Any CPU-type device or one named llvmpipe qualifies; if several do, the last one enumerated is
  // kept.
  for (VkPhysicalDevice d : devices) {
    VkPhysicalDeviceProperties p;
    vkGetPhysicalDeviceProperties(d, &p);
    if (p.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU || std::strstr(p.deviceName, "llvmpipe")) physical_ = d;
  }
  if (!physical_) {
    error_ = "no lavapipe (llvmpipe) Vulkan device found; install mesa-vulkan-drivers";
    return false;
  }
  uint32_t qn = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(physical_, &qn, nullptr);
  std::vector<VkQueueFamilyProperties> qf(qn);
  vkGetPhysicalDeviceQueueFamilyProperties(physical_, &qn, qf.data());
  // The first family with graphics support is used for the device's single queue.
  for (uint32_t i = 0; i < qn; ++i)
    if (qf[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) {
      queueFamily_ = i;
      break;
    }
  const float priority = 1.0f;
  VkDeviceQueueCreateInfo qci{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  qci.queueFamilyIndex = queueFamily_;
  qci.queueCount = 1;
  qci.pQueuePriorities = &priority;
  VkDeviceCreateInfo dci{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  dci.queueCreateInfoCount = 1;
  dci.pQueueCreateInfos = &qci;
  if ((r = vkCreateDevice(physical_, &dci, nullptr, &device_)) != VK_SUCCESS) return fail("vkCreateDevice", r);
  vkGetDeviceQueue(device_, queueFamily_, 0, &queue_);

  VkCommandPoolCreateInfo pci{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  pci.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  pci.queueFamilyIndex = queueFamily_;
  if ((r = vkCreateCommandPool(device_, &pci, nullptr, &pool_)) != VK_SUCCESS) return fail("vkCreateCommandPool", r);

  // One set is allocated per Draw in run, so a single run can hold at most 1024 draws.
  VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1024},
                                  {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1024},
                                  {VK_DESCRIPTOR_TYPE_SAMPLER, 1024}};
  VkDescriptorPoolCreateInfo dpci{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  dpci.maxSets = 1024;
  dpci.poolSizeCount = 3;
  dpci.pPoolSizes = sizes;
  if ((r = vkCreateDescriptorPool(device_, &dpci, nullptr, &descriptorPool_)) != VK_SUCCESS)
    return fail("vkCreateDescriptorPool", r);

  // These binding numbers must stay in step with the --stb and --ssb shifts that compileHlsl
  // passes to glslang.
  VkDescriptorSetLayoutBinding b[3] = {};
  b[0] = {0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, nullptr};
  b[1] = {1, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr};
  b[2] = {2, VK_DESCRIPTOR_TYPE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr};
  VkDescriptorSetLayoutCreateInfo slci{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  slci.bindingCount = 3;
  slci.pBindings = b;
  if ((r = vkCreateDescriptorSetLayout(device_, &slci, nullptr, &setLayout_)) != VK_SUCCESS)
    return fail("vkCreateDescriptorSetLayout", r);
  VkPipelineLayoutCreateInfo plci{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  plci.setLayoutCount = 1;
  plci.pSetLayouts = &setLayout_;
  if ((r = vkCreatePipelineLayout(device_, &plci, nullptr, &pipelineLayout_)) != VK_SUCCESS)
    return fail("vkCreatePipelineLayout", r);

  // The attachment format matches the BGRA words that readBack returns.
  VkAttachmentDescription att{};
  att.format = VK_FORMAT_B8G8R8A8_UNORM;
  att.samples = VK_SAMPLE_COUNT_1_BIT;
  att.loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;  // the triangle covers every pixel
  att.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  att.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  att.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  att.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  // GENERAL lets a target be sampled by a later draw and copied by readBack without a further
  // layout change; both of those name GENERAL for targets.
  att.finalLayout = VK_IMAGE_LAYOUT_GENERAL;
  VkAttachmentReference ref{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  VkSubpassDescription sub{};
  sub.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  sub.colorAttachmentCount = 1;
  sub.pColorAttachments = &ref;
  // deps[0] makes earlier attachment and transfer writes visible before this pass writes or
  // samples, so chained draws in one command buffer see the previous target's result. deps[1]
  // makes this pass's writes visible to later sampling and copies.
  VkSubpassDependency deps[2] = {};
  deps[0] = {VK_SUBPASS_EXTERNAL, 0,
             VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                 VK_PIPELINE_STAGE_TRANSFER_BIT,
             VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
             VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT,
             VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_SHADER_READ_BIT, 0};
  deps[1] = {0, VK_SUBPASS_EXTERNAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
             VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
             VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_TRANSFER_READ_BIT, 0};
  VkRenderPassCreateInfo rpci{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
  rpci.attachmentCount = 1;
  rpci.pAttachments = &att;
  rpci.subpassCount = 1;
  rpci.pSubpasses = &sub;
  rpci.dependencyCount = 2;
  rpci.pDependencies = deps;
  if ((r = vkCreateRenderPass(device_, &rpci, nullptr, &renderPass_)) != VK_SUCCESS)
    return fail("vkCreateRenderPass", r);

  // The program's sampler: trilinear, clamped, no LOD limit.
  VkSamplerCreateInfo sci{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  sci.magFilter = VK_FILTER_LINEAR;
  sci.minFilter = VK_FILTER_LINEAR;
  sci.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
  sci.addressModeU = sci.addressModeV = sci.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  sci.minLod = 0.0f;
  // No upper clamp, so the sampler can reach every mip level the view exposes.
  sci.maxLod = VK_LOD_CLAMP_NONE;
  if ((r = vkCreateSampler(device_, &sci, nullptr, &sampler_)) != VK_SUCCESS) return fail("vkCreateSampler", r);
  return true;
}

// If init failed before the device existed, only the instance can be alive. Otherwise the device
// is idled first so nothing still submitted uses the objects, and children are destroyed before
// the device, the device before the instance.
Rig::~Rig() {
  if (!device_) {
    if (instance_) vkDestroyInstance(instance_, nullptr);
    return;
  }
  vkDeviceWaitIdle(device_);
  // Every makeBuffer buffer (staging, uniform and readback) stays alive until here, so memory
  // grows with each upload, run and readBack.
  for (auto& [buffer, memory] : buffers_) {
    vkDestroyBuffer(device_, buffer, nullptr);
    vkFreeMemory(device_, memory, nullptr);
  }
  for (VkFramebuffer fb : framebuffers_) vkDestroyFramebuffer(device_, fb, nullptr);
  for (VkPipeline p : pipelines_) vkDestroyPipeline(device_, p, nullptr);
  for (VkShaderModule m : modules_) vkDestroyShaderModule(device_, m, nullptr);
  for (Texture& t : textures_) {
    vkDestroyImageView(device_, t.view, nullptr);
    vkDestroyImage(device_, t.image, nullptr);
    vkFreeMemory(device_, t.memory, nullptr);
  }
  if (sampler_) vkDestroySampler(device_, sampler_, nullptr);
  if (renderPass_) vkDestroyRenderPass(device_, renderPass_, nullptr);
  if (pipelineLayout_) vkDestroyPipelineLayout(device_, pipelineLayout_, nullptr);
  if (setLayout_) vkDestroyDescriptorSetLayout(device_, setLayout_, nullptr);
  if (descriptorPool_) vkDestroyDescriptorPool(device_, descriptorPool_, nullptr);
  if (pool_) vkDestroyCommandPool(device_, pool_, nullptr);
  vkDestroyDevice(device_, nullptr);
  vkDestroyInstance(instance_, nullptr);
}

// Returns the first memory type that the bits mask allows and that has all requested flags; when
// none matches it returns 0.
uint32_t Rig::memoryType(uint32_t bits, VkMemoryPropertyFlags flags) {
  VkPhysicalDeviceMemoryProperties mp;
  vkGetPhysicalDeviceMemoryProperties(physical_, &mp);
  for (uint32_t i = 0; i < mp.memoryTypeCount; ++i)
    if ((bits & (1u << i)) && (mp.memoryTypes[i].propertyFlags & flags) == flags) return i;
  return 0;
}

// Host-visible, coherent memory lets callers map and memcpy without explicit flushes. The buffer
// is recorded in buffers_ for the destructor.
void Rig::makeBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VkBuffer* buffer, VkDeviceMemory* memory) {
  VkBufferCreateInfo bci{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  bci.size = size;
  bci.usage = usage;
  vkCreateBuffer(device_, &bci, nullptr, buffer);
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(device_, *buffer, &req);
  VkMemoryAllocateInfo mai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  mai.allocationSize = req.size;
  mai.memoryTypeIndex =
      memoryType(req.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
  vkAllocateMemory(device_, &mai, nullptr, memory);
  vkBindBufferMemory(device_, *buffer, *memory, 0);
  buffers_.push_back({*buffer, *memory});
}

// Paired with endOnce: together they give a one-shot command buffer whose work has finished by the
// time endOnce returns.
VkCommandBuffer Rig::beginOnce() {
  VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  ai.commandPool = pool_;
  ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  ai.commandBufferCount = 1;
  VkCommandBuffer cb;
  vkAllocateCommandBuffers(device_, &ai, &cb);
  VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  vkBeginCommandBuffer(cb, &bi);
  return cb;
}

// Waiting for the queue to go idle makes uploads and readbacks synchronous and lets the buffer be
// freed right away.
void Rig::endOnce(VkCommandBuffer cb) {
  vkEndCommandBuffer(cb);
  VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  si.commandBufferCount = 1;
  si.pCommandBuffers = &cb;
  vkQueueSubmit(queue_, 1, &si, VK_NULL_HANDLE);
  vkQueueWaitIdle(queue_);
  vkFreeCommandBuffers(device_, pool_, 1, &cb);
}

// Creates only the image; memory and view are filled in afterwards by bindAndView, so a Texture
// from here alone has neither.
static Texture createImage(VkDevice device, uint32_t w, uint32_t h, uint32_t mips, VkImageUsageFlags usage) {
  Texture t;
  t.width = w;
  t.height = h;
  t.mips = mips;
  VkImageCreateInfo ici{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  ici.imageType = VK_IMAGE_TYPE_2D;
  ici.format = VK_FORMAT_B8G8R8A8_UNORM;
  ici.extent = {w, h, 1};
  ici.mipLevels = mips;
  ici.arrayLayers = 1;
  ici.samples = VK_SAMPLE_COUNT_1_BIT;
  ici.tiling = VK_IMAGE_TILING_OPTIMAL;
  ici.usage = usage;
  ici.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  vkCreateImage(device, &ici, nullptr, &t.image);
  return t;
}

// The view spans all t.mips levels so sampling can reach each of them.
static void bindAndView(VkDevice device, Texture& t, uint32_t memoryTypeIndex, VkDeviceSize size) {
  VkMemoryAllocateInfo mai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  mai.allocationSize = size;
  mai.memoryTypeIndex = memoryTypeIndex;
  vkAllocateMemory(device, &mai, nullptr, &t.memory);
  vkBindImageMemory(device, t.image, t.memory, 0);
  VkImageViewCreateInfo vci{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  vci.image = t.image;
  vci.viewType = VK_IMAGE_VIEW_TYPE_2D;
  vci.format = VK_FORMAT_B8G8R8A8_UNORM;
  vci.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, t.mips, 0, 1};
  vkCreateImageView(device, &vci, nullptr, &t.view);
}

// Uploads a chain built on the CPU, such as boxChain's, into as many levels as the chain has.
// Level k is copied as max(1, w >> k) wide, which matches floor halving: for w = 960, level 7 is
// 960 >> 7 = 7.
Texture Rig::makeTexture(uint32_t w, uint32_t h, const MipChain& chain) {
  Texture t = createImage(device_, w, h, uint32_t(chain.size()),
                          VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT);
  VkMemoryRequirements req;
  vkGetImageMemoryRequirements(device_, t.image, &req);
  bindAndView(device_, t, memoryType(req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT), req.size);

  // All levels are packed back to back in one staging buffer, and each copy region records where
  // its level starts.
  size_t total = 0;
  for (const auto& level : chain) total += level.size() * 4;
  VkBuffer staging;
  VkDeviceMemory stagingMemory;
  makeBuffer(total, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, &staging, &stagingMemory);
  void* mapped = nullptr;
  vkMapMemory(device_, stagingMemory, 0, total, 0, &mapped);
  std::vector<VkBufferImageCopy> copies;
  size_t offset = 0;
  for (uint32_t k = 0; k < chain.size(); ++k) {
    std::memcpy(static_cast<char*>(mapped) + offset, chain[k].data(), chain[k].size() * 4);
    VkBufferImageCopy c{};
    c.bufferOffset = offset;
    c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, k, 0, 1};
    c.imageExtent = {std::max(1u, w >> k), std::max(1u, h >> k), 1};
    copies.push_back(c);
    offset += chain[k].size() * 4;
  }
  vkUnmapMemory(device_, stagingMemory);

  // UNDEFINED discards earlier contents before the copy; the final SHADER_READ_ONLY layout is the
  // one run names for sources that are not targets.
  VkCommandBuffer cb = beginOnce();
  VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = t.image;
  b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, t.mips, 0, 1};
  b.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  b.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
  b.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0, nullptr,
                       1, &b);
  vkCmdCopyBufferToImage(cb, staging, t.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, uint32_t(copies.size()),
                         copies.data());
  b.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
  b.newLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  b.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  b.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
  vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 0, nullptr, 0,
                       nullptr, 1, &b);
  endOnce(cb);
  textures_.push_back(t);
  return t;
}

// Fills level 0 from level0 and builds every lower level on the device by linear blits, each from
// the level just above.
Texture Rig::makeBlitMipTexture(uint32_t w, uint32_t h, const std::vector<uint32_t>& level0) {
  Texture t = createImage(device_, w, h, mipCount(w, h),
                          VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT);
  VkMemoryRequirements req;
  vkGetImageMemoryRequirements(device_, t.image, &req);
  bindAndView(device_, t, memoryType(req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT), req.size);

  const VkDeviceSize size = VkDeviceSize(level0.size()) * 4;
  VkBuffer staging;
  VkDeviceMemory stagingMemory;
  makeBuffer(size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, &staging, &stagingMemory);
  void* mapped = nullptr;
  vkMapMemory(device_, stagingMemory, 0, size, 0, &mapped);
  std::memcpy(mapped, level0.data(), size);
  vkUnmapMemory(device_, stagingMemory);

  VkCommandBuffer cb = beginOnce();
  // The source stage covers both transfer and top-of-pipe so one helper serves the first
  // transition, which has nothing before it, and the later ones that follow transfers.
  auto barrier = [&](uint32_t level, uint32_t count, VkImageLayout from, VkImageLayout to, VkAccessFlags src,
                     VkAccessFlags dst, VkPipelineStageFlags dstStage) {
    VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = t.image;
    b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, level, count, 0, 1};
    b.oldLayout = from;
    b.newLayout = to;
    b.srcAccessMask = src;
    b.dstAccessMask = dst;
    vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, dstStage, 0, 0,
                         nullptr, 0, nullptr, 1, &b);
  };
  barrier(0, t.mips, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0, VK_ACCESS_TRANSFER_WRITE_BIT,
          VK_PIPELINE_STAGE_TRANSFER_BIT);
  VkBufferImageCopy c{};
  c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  c.imageExtent = {w, h, 1};
  vkCmdCopyBufferToImage(cb, staging, t.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &c);
  // Each step moves level k-1 to TRANSFER_SRC once its copy or blit is done, then blits it down
  // into level k; for 960x540, k = 1 blits 960x540 into 480x270.
  for (uint32_t k = 1; k < t.mips; ++k) {
    barrier(k - 1, 1, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
            VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
    VkImageBlit blit{};
    blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, k - 1, 0, 1};
    blit.srcOffsets[1] = {int32_t(std::max(1u, w >> (k - 1))), int32_t(std::max(1u, h >> (k - 1))), 1};
    blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, k, 0, 1};
    blit.dstOffsets[1] = {int32_t(std::max(1u, w >> k)), int32_t(std::max(1u, h >> k)), 1};
    vkCmdBlitImage(cb, t.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, t.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                   &blit, VK_FILTER_LINEAR);
  }
  // After the loop, levels 0 to mips-2 are in TRANSFER_SRC while the last level is still
  // TRANSFER_DST, so two separate transitions bring everything to SHADER_READ_ONLY; with a single
  // level only the second applies.
  if (t.mips > 1)
    barrier(0, t.mips - 1, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
            VK_ACCESS_TRANSFER_READ_BIT, VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
  barrier(t.mips - 1, 1, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
          VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
  endOnce(cb);
  textures_.push_back(t);
  return t;
}

// A single-level color target. isTarget makes run sample it in GENERAL, the layout the render pass
// leaves it in, and its framebuffer is keyed by view so run can find it.
Texture Rig::makeTarget(uint32_t w, uint32_t h) {
  Texture t = createImage(device_, w, h, 1,
                          VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                              VK_IMAGE_USAGE_TRANSFER_SRC_BIT);
  t.isTarget = true;
  VkMemoryRequirements req;
  vkGetImageMemoryRequirements(device_, t.image, &req);
  bindAndView(device_, t, memoryType(req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT), req.size);
  VkFramebufferCreateInfo fci{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
  fci.renderPass = renderPass_;
  fci.attachmentCount = 1;
  fci.pAttachments = &t.view;
  fci.width = w;
  fci.height = h;
  fci.layers = 1;
  VkFramebuffer fb;
  vkCreateFramebuffer(device_, &fci, nullptr, &fb);
  framebuffers_.push_back(fb);
  framebufferOf_[t.view] = fb;
  textures_.push_back(t);
  return t;
}

// No vertex input state is given and run draws three vertices, so the vertex shader must derive
// positions from the vertex index. Viewport and scissor are fixed to w x h at creation.
Pass Rig::makePass(const std::vector<uint32_t>& vs, const std::vector<uint32_t>& ps, uint32_t w, uint32_t h) {
  VkShaderModule m[2];
  const std::vector<uint32_t>* code[2] = {&vs, &ps};
  for (int i = 0; i < 2; ++i) {
    VkShaderModuleCreateInfo mci{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    mci.codeSize = code[i]->size() * 4;
    mci.pCode = code[i]->data();
    vkCreateShaderModule(device_, &mci, nullptr, &m[i]);
    modules_.push_back(m[i]);
  }
  VkPipelineShaderStageCreateInfo stages[2] = {};
  stages[0] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0, VK_SHADER_STAGE_VERTEX_BIT, m[0],
               "main", nullptr};
  stages[1] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0, VK_SHADER_STAGE_FRAGMENT_BIT, m[1],
               "main", nullptr};
  VkPipelineVertexInputStateCreateInfo vi{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  VkPipelineInputAssemblyStateCreateInfo ia{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  ia.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  VkViewport vp{0.0f, 0.0f, float(w), float(h), 0.0f, 1.0f};
  VkRect2D sc{{0, 0}, {w, h}};
  VkPipelineViewportStateCreateInfo vs2{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  vs2.viewportCount = 1;
  vs2.pViewports = &vp;
  vs2.scissorCount = 1;
  vs2.pScissors = &sc;
  VkPipelineRasterizationStateCreateInfo rs{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  rs.polygonMode = VK_POLYGON_MODE_FILL;
  rs.cullMode = VK_CULL_MODE_NONE;
  rs.lineWidth = 1.0f;
  VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  ms.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  VkPipelineColorBlendAttachmentState cba{};
  // Blending stays off from the zeroed struct, and 0xF writes all four channels.
  cba.colorWriteMask = 0xF;
  VkPipelineColorBlendStateCreateInfo cb{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  cb.attachmentCount = 1;
  cb.pAttachments = &cba;
  VkGraphicsPipelineCreateInfo gci{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  gci.stageCount = 2;
  gci.pStages = stages;
  gci.pVertexInputState = &vi;
  gci.pInputAssemblyState = &ia;
  gci.pViewportState = &vs2;
  gci.pRasterizationState = &rs;
  gci.pMultisampleState = &ms;
  gci.pColorBlendState = &cb;
  gci.layout = pipelineLayout_;
  gci.renderPass = renderPass_;
  Pass p;
  // On failure the pipeline is left null and error() holds the VkResult; callers check
  // pass.pipeline.
  const VkResult r = vkCreateGraphicsPipelines(device_, VK_NULL_HANDLE, 1, &gci, nullptr, &p.pipeline);
  if (r != VK_SUCCESS) {
    fail("vkCreateGraphicsPipelines", r);
    p.pipeline = VK_NULL_HANDLE;
  } else {
    pipelines_.push_back(p.pipeline);
  }
  return p;
}

// Every Draw gets its own uniform buffer and descriptor set and its own render pass instance on
// d.target, all in one command buffer. Only submission and waiting are timed; the returned value
// is the mean, e.g. repeat 10 taking 50 ms in all returns 5.
double Rig::run(const std::vector<Draw>& draws, int repeat) {
  VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  ai.commandPool = pool_;
  ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  ai.commandBufferCount = 1;
  VkCommandBuffer cb;
  vkAllocateCommandBuffers(device_, &ai, &cb);
  VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  vkBeginCommandBuffer(cb, &bi);
  std::vector<VkDescriptorSet> sets;
  for (const Draw& d : draws) {
    VkBuffer ubo;
    VkDeviceMemory uboMemory;
    // At least 16 bytes so a draw without constants still binds a valid uniform buffer; the zero
    // fill makes any bytes past constantsSize read as zero.
    const VkDeviceSize size = std::max<VkDeviceSize>(d.constantsSize, 16);
    makeBuffer(size, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, &ubo, &uboMemory);
    void* mapped = nullptr;
    vkMapMemory(device_, uboMemory, 0, size, 0, &mapped);
    std::memset(mapped, 0, size);
    if (d.constants) std::memcpy(mapped, d.constants, d.constantsSize);
    vkUnmapMemory(device_, uboMemory);

    VkDescriptorSetAllocateInfo dai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    dai.descriptorPool = descriptorPool_;
    dai.descriptorSetCount = 1;
    dai.pSetLayouts = &setLayout_;
    VkDescriptorSet set;
    vkAllocateDescriptorSets(device_, &dai, &set);
    sets.push_back(set);
    VkDescriptorBufferInfo dbi{ubo, 0, size};
    // The layout named here must match the image's real layout: targets stay in GENERAL after a
    // pass, uploaded textures are in SHADER_READ_ONLY.
    VkDescriptorImageInfo dii{VK_NULL_HANDLE, d.source->view,
                              d.source->isTarget ? VK_IMAGE_LAYOUT_GENERAL : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkDescriptorImageInfo dsi{sampler_, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
    VkWriteDescriptorSet w[3] = {};
    for (int i = 0; i < 3; ++i) {
      w[i].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
      w[i].dstSet = set;
      w[i].dstBinding = uint32_t(i);
      w[i].descriptorCount = 1;
    }
    w[0].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    w[0].pBufferInfo = &dbi;
    w[1].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    w[1].pImageInfo = &dii;
    w[2].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
    w[2].pImageInfo = &dsi;
    vkUpdateDescriptorSets(device_, 3, w, 0, nullptr);

    VkRenderPassBeginInfo rbi{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    rbi.renderPass = renderPass_;
    // The target must come from makeTarget, since only those views have a framebuffer in
    // framebufferOf_.
    rbi.framebuffer = framebufferOf_[d.target->view];
    rbi.renderArea = {{0, 0}, {d.target->width, d.target->height}};
    vkCmdBeginRenderPass(cb, &rbi, VK_SUBPASS_CONTENTS_INLINE);
    vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, d.pass->pipeline);
    vkCmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, pipelineLayout_, 0, 1, &set, 0, nullptr);
    vkCmdDraw(cb, 3, 1, 0, 0);
    vkCmdEndRenderPass(cb);
  }
  vkEndCommandBuffer(cb);
  VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  si.commandBufferCount = 1;
  si.pCommandBuffers = &cb;
  const auto start = std::chrono::steady_clock::now();
  // The same recorded buffer is resubmitted, waiting for idle each time so submissions never
  // overlap.
  for (int i = 0; i < repeat; ++i) {
    vkQueueSubmit(queue_, 1, &si, VK_NULL_HANDLE);
    vkQueueWaitIdle(queue_);
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / repeat;
  vkFreeCommandBuffers(device_, pool_, 1, &cb);
  // Sets go back to the pool only after every submission has completed.
  vkFreeDescriptorSets(device_, descriptorPool_, uint32_t(sets.size()), sets.data());
  return ms;
}

// Copies level 0 of the target, which the render pass leaves in GENERAL, into a tightly packed
// buffer with rows from the top; 960x540 gives 960 * 540 * 4 = 2,073,600 bytes.
std::vector<uint32_t> Rig::readBack(const Texture& target) {
  const VkDeviceSize size = VkDeviceSize(target.width) * target.height * 4;
  VkBuffer buffer;
  VkDeviceMemory memory;
  makeBuffer(size, VK_BUFFER_USAGE_TRANSFER_DST_BIT, &buffer, &memory);
  VkCommandBuffer cb = beginOnce();
  VkBufferImageCopy c{};
  c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  c.imageExtent = {target.width, target.height, 1};
  vkCmdCopyImageToBuffer(cb, target.image, VK_IMAGE_LAYOUT_GENERAL, buffer, 1, &c);
  endOnce(cb);
  std::vector<uint32_t> pixels(size_t(target.width) * target.height);
  void* mapped = nullptr;
  vkMapMemory(device_, memory, 0, size, 0, &mapped);
  std::memcpy(pixels.data(), mapped, size);
  vkUnmapMemory(device_, memory);
  return pixels;
}

}  // namespace rig
