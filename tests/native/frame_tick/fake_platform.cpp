/*
 * Builds a fake TickPlatform whose callbacks read their behaviour from the global FakeWorld, count
 * their calls there, and change the process-wide gpuPipeline and appShell records the way the
 * frame tick expects. resetWorld must run before each test: it clears every record, installs the
 * fake and routes log lines into fake.log, which countLog then searches.
 */
#include "fake_platform.h"

#include <algorithm>

#include "base/log.h"

FakeWorld fake;

namespace {

// Only the addresses of these ints are used, as distinct module and procedure handles.
int winmmModuleToken;
int beginToken;
int endToken;

// Half-open on both axes: for a rect at {0, 0, 1920, 1080}, x 1919 is inside and x 1920 is not.
bool contains(const OutputRect& r, IntPoint p) {
  return p.x >= r.left && p.x < r.left + r.width && p.y >= r.top && p.y < r.top + r.height;
}

bool sameRect(const OutputRect& a, const OutputRect& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

TickPlatform fakePlatform() {
  TickPlatform p;
  p.tickCount = [] { return fake.now; };
  p.cursorPos = [] {
    ++fake.cursorReads;
    return fake.cursor;
  };
  p.setTimer = [](void*, uint32_t ms) { fake.setTimerCalls.push_back(ms); };
  p.loadWinmm = []() -> void* {
    ++fake.winmmLoads;
    return fake.winmmPresent ? &winmmModuleToken : nullptr;
  };
  p.findProc = [](void* module, const char* name) -> void* {
    // Only the handle that loadWinmm returned resolves, and only to the two known names.
    if (module != &winmmModuleToken) return nullptr;
    if (std::string(name) == "timeBeginPeriod") return &beginToken;
    if (std::string(name) == "timeEndPeriod") return &endToken;
    return nullptr;
  };
  p.callTimePeriod = [](void* entry, uint32_t period) -> uint32_t {
    // Any period other than 1 returns the nonzero 97 and is not counted as a begin or end call.
    if (period != 1) return 97;
    if (entry == &beginToken) {
      ++fake.beginCalls;
      return fake.beginResult;
    }
    if (entry == &endToken) ++fake.endCalls;
    return 0;
  };
  p.initGpuPipeline = [] {
    ++fake.initCalls;
    if (!fake.buildSucceeds) return false;
    // Requires at least one monitor. The last monitor containing the cursor wins, and the first
    // monitor is used when none contains it.
    OutputRect chosen = fake.monitors.front();
    for (const OutputRect& m : fake.monitors) {
      if (contains(m, fake.cursor)) chosen = m;
    }
    // The rectangle is stored before the unbuildable check, so a failed build still leaves
    // outputRect on the chosen monitor.
    gpuPipeline.outputRect = chosen;
    for (const OutputRect& m : fake.unbuildable) {
      if (sameRect(m, chosen)) return false;
    }
    gpuPipeline.gpuReady = true;
    gpuPipeline.frameReady = false;
    gpuPipeline.presentFailCount = 0;
    return true;
  };
  p.releaseGpuResources = [] {
    ++fake.releaseCalls;
    gpuPipeline.gpuReady = false;
    gpuPipeline.frameReady = false;
  };
  p.acquireDesktopFrame = [] {
    ++fake.acquireCalls;
    if (!fake.acquireSucceeds) return false;
    if (fake.frameArrives) gpuPipeline.frameReady = true;
    return true;
  };
  p.renderAndPresent = [](uint64_t now, float lidAlpha) {
    ++fake.presentCalls;
    fake.lastPresentNow = now;
    fake.lastLidAlpha = lidAlpha;
    if (fake.presentSucceeds) {
      gpuPipeline.presentFailCount = 0;
      appShell.overlayVisible = true;
      return true;
    }
    ++gpuPipeline.presentFailCount;
    return false;
  };
  p.hideOverlay = [] {
    ++fake.hideCalls;
    appShell.overlayVisible = false;
  };
  p.endScreenshotMode = [] {
    ++fake.endScreenshotCalls;
    appShell.screenshotMode = false;
    appShell.screenshotDeadline = 0;
  };
  p.setSemanticActive = [](bool on) { fake.semanticActiveCalls.push_back(on); };
  p.saveSettings = [] { ++fake.saveCalls; };
  p.copyMotionTexels = [](int32_t index, const IntPoint* points) {
    fake.motionCopyTargets.push_back(index);
    fake.lastMotionPoints.assign(points, points + 16);
    // Bit 0 of the index picks one of two staging slots, so index 3 uses slot 1. The caller must
    // pass 16 points.
    std::copy(fake.screenTexels, fake.screenTexels + 16, fake.stagingTexels[index & 1]);
  };
  p.readMotionTexels = [](int32_t index, uint64_t* texels) {
    fake.motionReadSources.push_back(index);
    if (fake.motionMapFails) return false;
    std::copy(fake.stagingTexels[index & 1], fake.stagingTexels[index & 1] + 16, texels);
    return true;
  };
  p.readBackHalfResFrame = [](std::vector<uint32_t>& pixels) {
    ++fake.readBackCalls;
    if (fake.readBackFails || fake.halfResFrames.empty()) return false;
    // Each successful read-back takes the oldest queued frame off the queue.
    pixels = fake.halfResFrames.front();
    fake.halfResFrames.pop_front();
    return true;
  };
  return p;
}

int windowToken;

}  // namespace

void resetWorld() {
  settings = Settings{};
  appShell = AppShell{};
  // Any non-null address will do as the overlay window.
  appShell.overlayWindow = &windowToken;
  effectState = EffectState{};
  gpuPipeline = GpuPipeline{};
  fake = FakeWorld{};
  setTickPlatform(fakePlatform());
  setLogSink([](const char* text) { fake.log.emplace_back(text); });
}

int countLog(const std::string& text) {
  return static_cast<int>(std::count(fake.log.begin(), fake.log.end(), text));
}
