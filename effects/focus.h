#pragma once

// Hotkey 101 and the tray's toggle.
void toggleFocus();
