// The overlay window: the program's one top-level window and the hub of its
// single UI thread.
#pragma once

#include <cstdint>

// Hides the overlay window and logs "Overlay hidden".
void hideOverlay();
// The application icon (resource 101, else the system's default), loaded once.
void* loadAppIcon();
