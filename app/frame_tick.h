#pragma once

// One frame of the program: runs on every WM_TIMER of the frame timer.
void frameTick();
