#include "app/commands.h"

#include <cinttypes>
#include <cstdio>

#include "app/app_shell.h"
#include "app/frame_tick.h"
#include "app/frame_timer.h"
#include "base/log.h"
#include "base/settings.h"
#include "effects/effect_state.h"
#include "effects/focus.h"
#include "effects/semantic_link.h"
#include "gpu/compositor.h"

void toggleFocus() {
  if (appShell.safeMode) {
    writeLog("SAFE MODE: Focus toggle blocked");
    return;
  }
  EffectState& state = effectState;
  const TickPlatform& p = tickPlatform();
  state.focusOn = !state.focusOn;
  p.setSemanticActive(state.focusOn);
  // Switching off while the lid effect runs keeps the 1 ms resolution for it.
  setHighTimerResolution(state.focusOn || state.lidActive);
  // Switching off leaves the timer alone: the tick slows it once the fades end.
  if (state.focusOn) setFrameTimer(7);
  writeLog(state.focusOn ? "FOCUS on" : "FOCUS off");

  if (state.focusOn) {
    const IntPoint cursor = p.cursorPos();
    const uint64_t now = p.tickCount();
    const OutputRect& out = gpuPipeline.outputRect;
    resetEffectForFocusOn(state, cursor, IntPoint{out.left, out.top}, now);
    // The next smart-target step reads the shared block at once.
    semanticLink.lastPollAt = 0;
    return;
  }
  resetEffectForFocusOff(state);
  gpuPipeline.gpuFailCount = 0;
  gpuPipeline.gpuRetryAt = 0;
}

void startLidEffect() {
  if (appShell.safeMode) {
    writeLog("SAFE MODE: lid effect blocked");
    return;
  }
  const uint64_t now = tickPlatform().tickCount();
  effectState.lidActive = true;
  effectState.lidRequestedAt = now;
  effectState.lidStartAt = now;
  setHighTimerResolution(true);
  setFrameTimer(7);
  writeLog("LID GPU effect start");
}

void setAtmospherePreset(int32_t preset) {
  int32_t v = preset;
  if (v > 3) v = 3;
  if (v < 0) v = 0;
  settings.preset = static_cast<uint32_t>(v);
  tickPlatform().saveSettings();
  char line[64] = {};
  std::snprintf(line, sizeof(line), "Atmosphere preset=%" PRId32, v);
  writeLog(line);
}

void emergencyHideOverlay() {
  const TickPlatform& p = tickPlatform();
  effectState.focusOn = false;
  p.setSemanticActive(false);
  resetEffectForEmergencyHide(effectState);
  // The rebuild schedule goes too: a later switch-on builds at once.
  gpuPipeline.gpuFailCount = 0;
  gpuPipeline.gpuRetryAt = 0;
  // Also with focus already off: the user asked for the GPU to be let go now.
  p.releaseGpuResources();
  setHighTimerResolution(false);
  setFrameTimer(IdleTimerMs);
  writeLog("EMERGENCY overlay hidden and GPU released");
}

bool packagedFromResult(uint32_t result, uint32_t length) {
  constexpr uint32_t ErrorInsufficientBuffer = 122;
  return result == ErrorInsufficientBuffer || (result == 0 && length != 0);
}

bool modulePathUsable(uint32_t result, uint32_t bufferLength) { return result != 0 && result < bufferLength; }

std::wstring updaterPathBeside(const std::wstring& modulePath) {
  const size_t cut = modulePath.find_last_of(L"\\/");
  const std::wstring folder = cut == std::wstring::npos ? std::wstring() : modulePath.substr(0, cut + 1);
  return folder + UpdaterFileName;
}
