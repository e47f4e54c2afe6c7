#include "app/commands.h"

#include "app/frame_tick.h"
#include "app/frame_timer.h"
#include "base/log.h"
#include "effects/effect_state.h"
#include "effects/focus.h"
#include "gpu/compositor.h"

void emergencyHideOverlay() {
  const TickPlatform& p = tickPlatform();
  effectState.focusOn = false;
  p.setSemanticActive(false);
  resetEffectForEmergencyHide(effectState, gpuPipeline);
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
