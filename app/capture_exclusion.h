// Which Windows builds the overlay may ask to be left out of screen capture.
#pragma once

#include <cstdint>
#include <string>

// Windows 10 2004. Earlier builds accept WDA_EXCLUDEFROMCAPTURE but treat it
// as WDA_MONITOR: the window is captured as a black rectangle, so the
// desktop duplication would see a black overlay and blur that.
inline constexpr uint32_t CaptureExclusionMinBuild = 19041;
// The build could not be read.
inline constexpr uint32_t UnknownWindowsBuild = 0;

// False only for a build known to be older than CaptureExclusionMinBuild; an
// unknown build is asked, and the call's own result is trusted.
bool mayAskCaptureExclusion(uint32_t windowsBuild);

// The line start-up writes when it does not ask, naming the build it found.
std::string captureExclusionUnsupportedLine(uint32_t windowsBuild);
