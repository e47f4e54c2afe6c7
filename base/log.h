// The log: one time-stamped line per event, appended to Halcyra.log.
#pragma once

#include <cstdint>
#include <string>

// Appends one line. Does nothing when the data folder is unusable or the file
// cannot be opened.
void writeLog(const char* text);
// Logs a failed step as "<step> hr=0x%08lx" (cut at 127 characters).
void logHresult(const char* step, int32_t hr);

// The text logHresult logs.
std::string hresultText(const char* step, int32_t hr);
// "[hh:mm:ss.mmm] " for the given local time of day.
std::string logLinePrefix(unsigned hour, unsigned minute, unsigned second, unsigned millisecond);

// Where writeLog's lines go. The program installs the file writer in
// initPaths; tests install a collector. Without a sink, lines are dropped.
using LogSink = void (*)(const char* text);
void setLogSink(LogSink sink);
