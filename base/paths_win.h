// The data folder on this machine.
#pragma once

// Sets the folder and paths from LOCALAPPDATA, installs the log's file
// writer, rotates a large log and writes the start banner.
void initPaths();
