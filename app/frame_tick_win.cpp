#include "app/frame_tick.h"

void frameTick() {}
