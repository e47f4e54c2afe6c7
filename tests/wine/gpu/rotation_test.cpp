// A turned monitor under the pipeline glue and the frame tick: the stand-ins
// of the chosen output's description and of the duplication report each
// rotation, Wine's Direct3D 11 builds everything up to that point, and the
// tick runs with the program's own pipeline entry points.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/app_shell.h"
#include "app/frame_tick.h"
#include "app/overlay_pipeline_win.h"
#include "app/overlay_window_win.h"
#include "effects/effect_state.h"
#include "gpu/compositor.h"
#include "overlay_fixture.h"
#include "standins.h"

using standin::control;

namespace {

const char* const Rotated90 = "DXGI output rotated (ROTATE90); overlay needs an unrotated monitor";
const char* const Rotated180 = "DXGI output rotated (ROTATE180); overlay needs an unrotated monitor";
const char* const Rotated270 = "DXGI output rotated (ROTATE270); overlay needs an unrotated monitor";

std::vector<std::pair<const char*, const void*>> pipelineObjects(const GpuPipeline& g) {
  return {{"factory", g.factory},
          {"adapter", g.adapter},
          {"output", g.output},
          {"output1", g.output1},
          {"device", g.device},
          {"context", g.context},
          {"duplication", g.duplication},
          {"swapChain", g.swapChain},
          {"backBufferRtv", g.backBufferRtv},
          {"captureTexture", g.captureTexture},
          {"captureSrv", g.captureSrv},
          {"motionStaging[0]", g.motionStaging[0]},
          {"motionStaging[1]", g.motionStaging[1]},
          {"selectionStaging", g.selectionStaging},
          {"vertexShader", g.vertexShader},
          {"compositorShader", g.compositorShader},
          {"sampler", g.sampler},
          {"constantBuffer", g.constantBuffer}};
}

// Each rotation, and the line of a build that refuses it (null: it builds).
struct RotationCase {
  DXGI_MODE_ROTATION rotation;
  const char* line;
};
const RotationCase kRotations[] = {
    {DXGI_MODE_ROTATION_IDENTITY, nullptr},
    {DXGI_MODE_ROTATION_UNSPECIFIED, nullptr},
    {DXGI_MODE_ROTATION_ROTATE90, Rotated90},
    {DXGI_MODE_ROTATION_ROTATE180, Rotated180},
    {DXGI_MODE_ROTATION_ROTATE270, Rotated270},
    {DXGI_MODE_ROTATION(7), "DXGI output rotated (rotation=7); overlay needs an unrotated monitor"},
};

int rotatedLines() {
  int n = 0;
  for (const std::string& line : standin::logLines()) n += line.rfind("DXGI output rotated", 0) == 0;
  return n;
}

class GpuPipelineRotationWine : public standin::OverlayPipelineTest {
 protected:
  // The overlay as the build before left it: shown, over a small area.
  void showOverlay() {
    SetWindowPos(window_, HWND_TOPMOST, 0, 0, 100, 100, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    appShell.overlayVisible = true;
  }
  // A new attempt on an empty pipeline, with nothing counted or logged yet.
  void startOver() {
    releaseOverlayPipeline();
    standin::reset();
    gpuPipeline = GpuPipeline{};
  }
  // Where showOverlay() left it: not laid over the turned monitor.
  void expectOverlayLeftInPlace() {
    RECT rc;
    GetWindowRect(window_, &rc);
    EXPECT_EQ(rc.right - rc.left, 100) << "the overlay is not laid over the turned monitor";
    EXPECT_EQ(rc.bottom - rc.top, 100);
  }
  // A turned 1920 x 1080 desktop: the surface comes in the panel's own
  // orientation, so a quarter turn swaps its size.
  void turn(DXGI_MODE_ROTATION rotation) {
    control.rotation = rotation;
    const bool quarter = rotation == DXGI_MODE_ROTATION_ROTATE90 || rotation == DXGI_MODE_ROTATION_ROTATE270;
    control.modeWidth = quarter ? 1080 : 1920;
    control.modeHeight = quarter ? 1920 : 1080;
  }
};

TEST_F(GpuPipelineRotationWine, OnlyAnUnturnedOutputIsBuilt) {
  for (const RotationCase& k : kRotations) {
    SCOPED_TRACE(::testing::Message() << "rotation " << int(k.rotation));
    startOver();
    turn(k.rotation);
    showOverlay();

    const bool built = initOverlayPipeline();
    EXPECT_FALSE(appShell.overlayVisible);
    EXPECT_FALSE(IsWindowVisible(window_));
    const GpuPipeline& g = gpuPipeline;
    if (!k.line) {
      EXPECT_TRUE(built) << ::testing::PrintToString(standin::logLines());
      EXPECT_TRUE(g.gpuReady);
      EXPECT_TRUE(standin::logHas("GPU pipeline ready"));
      EXPECT_EQ(rotatedLines(), 0);
      for (const auto& [name, object] : pipelineObjects(g)) EXPECT_NE(object, nullptr) << name;
      continue;
    }
    EXPECT_FALSE(built);
    EXPECT_FALSE(g.gpuReady);
    ASSERT_FALSE(standin::logLines().empty());
    EXPECT_EQ(standin::logLines().back(), k.line) << "the build's last word";
    EXPECT_EQ(rotatedLines(), 1);
    EXPECT_FALSE(standin::logHas("GPU pipeline ready"));
    for (const auto& [name, object] : pipelineObjects(g)) EXPECT_EQ(object, nullptr) << name << " left standing";
    EXPECT_TRUE(control.duplicationDestroyed) << "the duplication made for the look is let go";
    EXPECT_EQ(g.outputRect.width, 1920) << "the desktop's size, not the turned surface's";
    EXPECT_EQ(g.outputRect.height, 1080);
    expectOverlayLeftInPlace();
  }
}

TEST_F(GpuPipelineRotationWine, ATurnedOutputIsLoggedOnAttempts1And8And16OfASeries) {
  turn(DXGI_MODE_ROTATION_ROTATE270);
  std::vector<uint32_t> logged;
  for (uint32_t count = 0; count < 17; ++count) {
    gpuPipeline.gpuFailCount = count;
    const int before = rotatedLines();
    EXPECT_FALSE(initOverlayPipeline());
    if (rotatedLines() > before) logged.push_back(count + 1);
    EXPECT_EQ(gpuPipeline.device, nullptr);
  }
  EXPECT_EQ(logged, (std::vector<uint32_t>{1, 8, 16})) << "the monitor stays turned; every retry would say so";
  EXPECT_EQ(standin::countLog(Rotated270), 3);
}

TEST_F(GpuPipelineRotationWine, TheOutputsOwnDescriptionRefusesATurnBeforeAnyDeviceIsMade) {
  for (const RotationCase& k : kRotations) {
    SCOPED_TRACE(::testing::Message() << "output rotation " << int(k.rotation));
    startOver();
    // Only the output's description tells of the turn: a build that went on
    // to the duplication would find nothing wrong there and stand.
    control.outputRotation = k.rotation;
    showOverlay();

    const bool built = initOverlayPipeline();
    const GpuPipeline& g = gpuPipeline;
    EXPECT_EQ(control.outputDescriptions, 1);
    if (!k.line) {
      EXPECT_TRUE(built) << ::testing::PrintToString(standin::logLines());
      EXPECT_EQ(control.devicesMade, 1);
      EXPECT_EQ(control.duplicateCalls, 1);
      EXPECT_EQ(rotatedLines(), 0);
      continue;
    }
    EXPECT_FALSE(built);
    EXPECT_FALSE(g.gpuReady);
    EXPECT_EQ(control.devicesMade, 0) << "a device made for a turned monitor";
    EXPECT_EQ(control.duplicateCalls, 0) << "a duplication made for a turned monitor";
    ASSERT_GE(standin::logLines().size(), 2u);
    EXPECT_EQ(standin::logLines().back(), k.line) << "the build's last word";
    EXPECT_EQ(standin::logLines()[standin::logLines().size() - 2].rfind("DXGI output ", 0), 0u)
        << "the adapter line comes first, as before";
    EXPECT_EQ(rotatedLines(), 1);
    for (const auto& [name, object] : pipelineObjects(g)) EXPECT_EQ(object, nullptr) << name << " left standing";
    EXPECT_FALSE(appShell.overlayVisible);
    expectOverlayLeftInPlace();
  }
}

// The frame tick on the program's own pipeline entry points, with a clock,
// cursor and timer of the test's.
uint64_t tickNow = 0;
IntPoint tickCursor;
std::vector<uint32_t> timerCalls;

class GpuPipelineRotationTickWine : public GpuPipelineRotationWine {
 protected:
  void SetUp() override {
    GpuPipelineRotationWine::SetUp();
    timerCalls.clear();
    TickPlatform p;
    p.tickCount = [] { return tickNow; };
    p.cursorPos = [] { return tickCursor; };
    p.setTimer = [](void*, uint32_t ms) { timerCalls.push_back(ms); };
    p.initGpuPipeline = initOverlayPipeline;
    p.releaseGpuResources = releaseOverlayPipeline;
    p.acquireDesktopFrame = acquireOverlayFrame;
    p.renderAndPresent = presentOverlayFrame;
    p.hideOverlay = hideOverlay;
    setTickPlatform(p);
    effectState.focusOn = true;
    effectState.focusFade = 1.0f;
  }
  void TearDown() override {
    setTickPlatform(TickPlatform{});
    GpuPipelineRotationWine::TearDown();
  }
  void tickAt(uint64_t now) {
    tickNow = now;
    frameTick();
  }
};

TEST_F(GpuPipelineRotationTickWine, ATurnedMonitorWaitsWithTheFailedBuildBackOffUntilItIsTurnedBack) {
  // Inside the 1920 x 1080 desktop, but outside the 1080 x 1920 surface that
  // a quarter-turned monitor hands out: taken as the overlay's area, it would
  // send every tick to another monitor.
  tickCursor = IntPoint{1500, 900};
  turn(DXGI_MODE_ROTATION_ROTATE90);
  showOverlay();
  const std::string waiting1 = "GPU unavailable; waiting to retry count=1";

  tickAt(10000);
  EXPECT_FALSE(gpuPipeline.gpuReady);
  EXPECT_EQ(gpuPipeline.gpuFailCount, 1u);
  EXPECT_EQ(gpuPipeline.gpuRetryAt, 11200u);
  EXPECT_EQ(appShell.timerIntervalMs, 180u);
  EXPECT_FALSE(appShell.overlayVisible);
  EXPECT_FALSE(IsWindowVisible(window_));
  for (const auto& [name, object] : pipelineObjects(gpuPipeline)) EXPECT_EQ(object, nullptr) << name;
  EXPECT_EQ(standin::countLog(Rotated90), 1);
  EXPECT_EQ(standin::countLog(waiting1), 1);

  // Waiting: no build, no line, the timer left alone.
  const size_t lines = standin::logLines().size();
  const size_t timers = timerCalls.size();
  for (uint64_t at = 10180; at < 11200; at += 180) tickAt(at);
  EXPECT_EQ(standin::logLines().size(), lines) << ::testing::PrintToString(standin::logLines());
  EXPECT_EQ(timerCalls.size(), timers);
  EXPECT_EQ(gpuPipeline.gpuFailCount, 1u);
  EXPECT_EQ(gpuPipeline.factory, nullptr);

  // The retry finds it still turned: counted, not logged again.
  tickAt(11200);
  EXPECT_EQ(gpuPipeline.gpuFailCount, 2u);
  EXPECT_EQ(gpuPipeline.gpuRetryAt, 12400u);
  EXPECT_EQ(appShell.timerIntervalMs, 180u);
  EXPECT_EQ(standin::countLog(Rotated90), 1);
  EXPECT_EQ(standin::logLines().size(), lines);

  // Turned back to landscape: the next retry builds.
  turn(DXGI_MODE_ROTATION_IDENTITY);
  tickAt(12399);
  EXPECT_FALSE(gpuPipeline.gpuReady);
  tickAt(12400);
  ASSERT_TRUE(gpuPipeline.gpuReady) << ::testing::PrintToString(standin::logLines());
  EXPECT_EQ(gpuPipeline.gpuFailCount, 0u);
  EXPECT_EQ(gpuPipeline.gpuRetryAt, 0u);
  EXPECT_EQ(gpuPipeline.outputRect.width, 1920);
  EXPECT_EQ(gpuPipeline.outputRect.height, 1080);
  for (uint64_t at = 12416; at < 12600; at += 16) tickAt(at);
  EXPECT_TRUE(gpuPipeline.gpuReady) << "the cursor stays on the overlay's monitor";
  EXPECT_EQ(standin::countLog("MONITOR switch: rebuilding compositor on cursor display"), 0);
}

TEST_F(GpuPipelineRotationTickWine, EveryRetryOnATurnedMonitorStopsAtTheOutputsDescription) {
  // A monitor turned for good: its output and its duplication both say so.
  tickCursor = IntPoint{1500, 900};
  control.outputRotation = DXGI_MODE_ROTATION_ROTATE90;
  turn(DXGI_MODE_ROTATION_ROTATE90);
  showOverlay();

  tickAt(10000);
  EXPECT_FALSE(gpuPipeline.gpuReady);
  EXPECT_EQ(gpuPipeline.gpuFailCount, 1u);
  EXPECT_EQ(gpuPipeline.gpuRetryAt, 11200u);
  EXPECT_EQ(appShell.timerIntervalMs, 180u);
  EXPECT_FALSE(appShell.overlayVisible);
  EXPECT_EQ(standin::countLog(Rotated90), 1);
  EXPECT_EQ(standin::countLog("GPU unavailable; waiting to retry count=1"), 1);

  // Six seconds of ticks, on which the retries fall every 1.2 s, each one
  // stopped at the output's description.
  for (uint64_t at = 10200; at <= 16000; at += 200) tickAt(at);
  EXPECT_EQ(gpuPipeline.gpuFailCount, 6u);
  EXPECT_EQ(gpuPipeline.gpuRetryAt, 17200u);
  EXPECT_EQ(control.outputDescriptions, 6);
  EXPECT_EQ(control.devicesMade, 0) << "devices made and thrown away by the retries";
  EXPECT_EQ(control.duplicateCalls, 0) << "duplications made and thrown away by the retries";
  EXPECT_EQ(standin::countLog(Rotated90), 1) << "attempts 2 to 6 of the series write no line";
  for (const auto& [name, object] : pipelineObjects(gpuPipeline)) EXPECT_EQ(object, nullptr) << name;

  // Turned back: the next retry makes its one device and duplication.
  control.outputRotation = DXGI_MODE_ROTATION_IDENTITY;
  turn(DXGI_MODE_ROTATION_IDENTITY);
  tickAt(17200);
  ASSERT_TRUE(gpuPipeline.gpuReady) << ::testing::PrintToString(standin::logLines());
  EXPECT_EQ(gpuPipeline.gpuFailCount, 0u);
  EXPECT_EQ(control.devicesMade, 1);
  EXPECT_EQ(control.duplicateCalls, 1);
}

}  // namespace
