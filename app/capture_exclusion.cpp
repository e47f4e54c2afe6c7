/*
 * Decides from the Windows build whether to request exclusion from screen capture, and words the
 * log line for when it does not.
 */
#include "app/capture_exclusion.h"

bool mayAskCaptureExclusion(uint32_t windowsBuild) {
  return windowsBuild == UnknownWindowsBuild || windowsBuild >= CaptureExclusionMinBuild;
}

std::string captureExclusionUnsupportedLine(uint32_t windowsBuild) {
  return "WDA_EXCLUDEFROMCAPTURE needs Windows 10 2004 (build " + std::to_string(CaptureExclusionMinBuild) +
         "); this is build " + std::to_string(windowsBuild);
}
