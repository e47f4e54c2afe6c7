// Screenshot mode: the frozen, capturable overlay, and the keyboard hook.
#pragma once

void beginScreenshotMode(bool longMode);
void endScreenshotMode();
