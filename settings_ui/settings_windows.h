// The two settings windows, opened from the tray menu.
#pragma once

// Opens the effect settings window, or raises it when it is open.
void openEffectSettingsWindow();
// Opens the atmosphere and scrub settings window, or raises it when it is open.
void openAtmosphereSettingsWindow();
