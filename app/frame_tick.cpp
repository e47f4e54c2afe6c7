#include "app/frame_tick.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/app_shell.h"
#include "base/clamp.h"
#include "app/frame_timer.h"
#include "base/log.h"
#include "app/pacing.h"
#include "base/settings.h"
#include "effects/dwell.h"
#include "effects/effect_state.h"
#include "effects/residuals.h"
#include "effects/motion_probe.h"
#include "effects/scrub.h"
#include "effects/selection.h"
#include "effects/semantic_link.h"
#include "effects/sleep.h"
#include "effects/smart_target.h"
#include "gpu/compositor.h"

namespace {

// Constant-initialised: until a binding is installed, every slot does
// nothing harmful.
constinit TickPlatform currentPlatform;

bool insideOutput(const OutputRect& out, IntPoint p) {
  // Half-open, in 64 bits: the right and bottom edges belong to the next
  // monitor, and left + width cannot overflow.
  const int64_t x = p.x;
  const int64_t y = p.y;
  return x >= out.left && x < static_cast<int64_t>(out.left) + out.width && y >= out.top &&
         y < static_cast<int64_t>(out.top) + out.height;
}

FloatPoint toMonitor(IntPoint p, const OutputRect& out) { return monitorPixels(p, IntPoint{out.left, out.top}); }

// dx^2 + dy^2 > 9, exact for any two points: the differences are taken in
// 64 bits (a jump across a very large desktop overflows 32), and squares are
// only formed for differences of at most 3, where they cannot overflow.
bool movedMoreThan3Px(IntPoint a, IntPoint b) {
  const int64_t dx = static_cast<int64_t>(a.x) - b.x;
  const int64_t dy = static_cast<int64_t>(a.y) - b.y;
  const int64_t ax = dx < 0 ? -dx : dx;
  const int64_t ay = dy < 0 ? -dy : dy;
  if (ax > 3 || ay > 3) return true;
  return ax * ax + ay * ay > 9;
}

void advanceFocusFade(EffectState& state, float dt) {
  // A duration of 50 ms or less (or a NaN) fades over 50 ms.
  if (state.focusOn) {
    const float d = settings.focusInMs > 50.0f ? settings.focusInMs : 50.0f;
    const float f = state.focusFade + dt / d;
    state.focusFade = f < 1.0f ? f : 1.0f;
  } else {
    const float d = settings.focusOutMs > 50.0f ? settings.focusOutMs : 50.0f;
    const float f = state.focusFade - dt / d;
    state.focusFade = f > 0.0f ? f : 0.0f;
  }
}

// The lid strength of this frame; ends the effect once its 1300 ms are over.
float advanceLidFade(EffectState& state, uint64_t now) {
  if (!state.lidActive) return 0.0f;
  const float p = static_cast<float>(now - state.lidStartAt) / LidFadeMs;
  if (p >= 1.0f) {
    state.lidActive = false;
    return 0.0f;
  }
  const float r = 1.0f - clamp01(p);
  return r * r * r;
}

void failedBuild(const TickPlatform& platform, EffectState& state, uint64_t now) {
  GpuPipeline& gpu = gpuPipeline;
  gpu.gpuFailCount += 1;
  gpu.gpuRetryAt = now + RetryAfterFailedBuildMs;
  if (appShell.overlayVisible) platform.hideOverlay();
  setFrameTimer(WaitingTimerMs);
  if (state.lidActive) {
    if (state.lidRequestedAt != 0 && now - state.lidRequestedAt > LidGiveUpMs) {
      state.lidActive = false;
      writeLog("LID effect skipped: capture unavailable >8s");
    } else {
      // Hold the lid fade at its beginning until a frame can be shown.
      state.lidStartAt = now;
    }
  }
  if (logsFailedAttempt(gpu.gpuFailCount)) {
    char line[80] = {};
    std::snprintf(line, sizeof(line), "GPU unavailable; waiting to retry count=%" PRIu32, gpu.gpuFailCount);
    writeLog(line);
  }
}

// The helper's selection view for the text-selection hold: one attempt at a
// consistent copy of the shared block.
bool readHelperSelection(HelperSelectionRects& out) {
  SemanticSelectionSnapshot snapshot;
  if (!readSemanticSnapshot(semanticLink, snapshot)) return false;
  out.count = snapshot.count;
  static_assert(sizeof(out.bounds) == sizeof(snapshot.rects));
  std::memcpy(out.bounds, snapshot.rects, sizeof(out.bounds));
  return true;
}

}  // namespace

void setTickPlatform(const TickPlatform& platform) { currentPlatform = platform; }
const TickPlatform& tickPlatform() { return currentPlatform; }

void frameTick() {
  const TickPlatform& platform = tickPlatform();
  EffectState& state = effectState;
  GpuPipeline& gpu = gpuPipeline;
  CursorState& cursor = state.cursor;

  // 1. An expired screenshot mode ends first, so that this tick already
  // renders live again.
  const uint64_t now = platform.tickCount();
  if (appShell.screenshotMode && appShell.screenshotDeadline != 0 && now >= appShell.screenshotDeadline) {
    platform.endScreenshotMode();
  }

  // 2. Time step, capped so that a stalled message loop advances fades and
  // smoothing by at most 100 ms.
  if (state.lastTickAt == 0) state.lastTickAt = now;
  uint64_t stepMs = now - state.lastTickAt;
  if (stepMs > MaxTickStepMs - 1) stepMs = MaxTickStepMs;
  const float dt = static_cast<float>(stepMs);
  state.lastTickAt = now;

  // 3. Focus fade; 4. lid fade.
  advanceFocusFade(state, dt);
  const float lidAlpha = advanceLidFade(state, now);

  // 5. Release, or follow the cursor to another monitor.
  if (!state.focusOn) {
    if (state.focusFade <= 0.001f && !state.lidActive && lidAlpha <= 0.001f) {
      if (gpu.gpuReady) platform.releaseGpuResources();
      setHighTimerResolution(false);
      setFrameTimer(IdleTimerMs);
      return;
    }
  } else if (gpu.gpuReady) {
    if (!insideOutput(gpu.outputRect, platform.cursorPos())) {
      writeLog("MONITOR switch: rebuilding compositor on cursor display");
      platform.releaseGpuResources();
      gpu.gpuRetryAt = now + RetryAfterMonitorSwitchMs;
      return;
    }
  }

  // 6. Build on demand, with back-off.
  if (!gpu.gpuReady) {
    if (now < gpu.gpuRetryAt) return;
    if (!platform.initGpuPipeline()) {
      failedBuild(platform, state, now);
      return;
    }
    gpu.gpuFailCount = 0;
    gpu.gpuRetryAt = 0;
    updateFramePacing(now);
    // The new output's cursor, unsmoothed, so the first frame does not glide
    // in from the old monitor's coordinates.
    const IntPoint p = platform.cursorPos();
    cursor.trailSamplePos = p;
    cursor.cursorPx = toMonitor(p, gpu.outputRect);
    if (cursor.lastMotionAt == 0) {
      cursor.lastMotionAt = now;
      cursor.lastMotionPos = p;
    }
  }

  // 7. Screenshot mode keeps the frozen frame: no cursor or effect steps.
  const bool frozen = appShell.screenshotMode;
  // Read once a tick; a wake started later in the tick starts from it.
  IntPoint screenCursor;
  if (!frozen) {
    // 8. Cursor sampling and the 3 px motion rule.
    screenCursor = platform.cursorPos();
    const FloatPoint rel = toMonitor(screenCursor, gpu.outputRect);
    if (cursor.lastMotionAt == 0) {
      cursor.lastMotionAt = now;
      cursor.lastMotionPos = screenCursor;
    }
    if (movedMoreThan3Px(screenCursor, cursor.lastMotionPos)) {
      if (wakeTriggerApplies(state.sleep)) startWakeDispersion(state, settings, now, screenCursor, "mouse motion");
      cursor.lastMotionAt = now;
      cursor.lastMotionPos = screenCursor;
    }

    // 9. Wake energy, sampled on every tick that reads the cursor.
    updateWakeEnergy(state.sleep, screenCursor, now);

    // 10. Cursor smoothing, frame-rate independent.
    const float k = std::fmax(dt / 16.0f, 1.0f);
    const float a = 1.0f - std::pow(0.34f, k);
    cursor.cursorPx.x += (rel.x - cursor.cursorPx.x) * a;
    cursor.cursorPx.y += (rel.y - cursor.cursorPx.y) * a;

    // 11. Dwell, following the cursor.
    updateDwell(state, settings, gpu.outputRect, now, screenCursor);

    // 12. Trail and scrub heat, only when the cursor moved since they last ran.
    if (state.focusOn && screenCursor != cursor.trailSamplePos) {
      sampleTrail(state, settings, now);
      updateScrubHeat(state, settings, now);
      cursor.trailSamplePos = screenCursor;
    }

    // 13. Residual expiry (focus on or off).
    expireResiduals(state, settings, now);

    // 14. Smart target, then the dwell follows its element. A new window
    // context wakes a sleeping view with a dispersion.
    const SmartTargetReport target = updateSmartTarget(state, semanticLink, gpu.outputRect, settings, now, dt);
    if (target.newWindowContext && wakeTriggerApplies(state.sleep)) {
      startWakeDispersion(state, settings, now, screenCursor, "window context");
    }
    updateDwellElement(state, settings, gpu.outputRect, now);
  }

  // 15. Desktop frame. In screenshot mode nothing new is acquired; the call
  // reports whether the frozen frame is still held.
  if (!platform.acquireDesktopFrame()) {
    writeLog("Capture failed; rebuilding GPU pipeline");
    platform.releaseGpuResources();
    gpu.gpuRetryAt = now + RetryAfterCaptureFailureMs;
    return;
  }
  if (!gpu.frameReady) return;  // nothing has arrived since the build

  // 16. Screenshot mode skips the selection, the probe and the sleep state.
  if (!frozen) {
    // 17. Text-selection hold; 18. content-motion probe, then sleep and wake.
    resolvePendingSelection(state, settings, gpu.outputRect, now, readHelperSelection, platform.readBackHalfResFrame);
    probeContentMotion(state, settings, captureView(gpu), now,
                       MotionTexelAccess{platform.copyMotionTexels, platform.readMotionTexels});
    updateSleepState(state, settings, now, dt, screenCursor);
  }

  // 19. Draw and present; a single failed present only counts.
  if (!platform.renderAndPresent(now, lidAlpha) && gpu.presentFailCount >= 2) {
    writeLog("Repeated present failure; rebuilding GPU pipeline");
    platform.releaseGpuResources();
    gpu.gpuRetryAt = now + RetryAfterPresentFailuresMs;
  }

  // 20. Pacing, after a failed present too.
  updateFramePacing(now);
}
