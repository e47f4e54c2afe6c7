// The build number of the running Windows.
#pragma once

#include <cstdint>

// The build that RtlGetVersion reports, or UnknownWindowsBuild (0) when ntdll
// has no such function or it fails.
uint32_t readWindowsBuild();
