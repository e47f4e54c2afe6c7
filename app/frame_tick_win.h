// The frame tick's Windows binding.
#pragma once

// Installs the Win32 / Direct3D binding of every slot of the tick's platform
// record; wWinMain does so first, before anything reads the record.
void installWindowsTickPlatform();
