// The pipeline is handed the overlay window and screenshot mode; the
// overlay's visibility stays the shell's own record.
#include "app/overlay_pipeline_win.h"

#include "app/app_shell.h"
#include "app/overlay_window_win.h"
#include "gpu/compositor.h"
#include "gpu/frame_win.h"
#include "gpu/pipeline_win.h"

bool initOverlayPipeline() {
  // A build starts from nothing; an overlay still shown goes with the rest.
  if (!gpuPipeline.gpuReady && appShell.overlayVisible) hideOverlay();
  return initGpuPipeline(appShell.overlayWindow, appShell.excludedFromCapture);
}

void releaseOverlayPipeline() {
  if (appShell.overlayVisible) hideOverlay();
  releaseGpuResources();
}

bool acquireOverlayFrame() { return acquireDesktopFrame(appShell.screenshotMode); }

bool presentOverlayFrame(uint64_t now, float lidAlpha) {
  const PresentResult r = renderAndPresent(
      now, lidAlpha, PresentTarget{appShell.overlayWindow, appShell.overlayVisible, appShell.screenshotMode});
  if (r.shown) appShell.overlayVisible = true;
  return r.presented;
}
