/*
 * Defines toggleFocus with an empty body; calling it changes nothing.
 */
#include "effects/focus.h"

void toggleFocus() {}
