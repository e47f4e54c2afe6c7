#include "settings_ui/settings_windows.h"

// The settings windows are not built yet: their menu commands do nothing.
void openEffectSettingsWindow() {}
void openAtmosphereSettingsWindow() {}
