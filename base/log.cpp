/*
 * Sends log lines to one installable sink and formats the two texts around them: a failed step
 * with its HRESULT in hex, and the time-of-day prefix the file writer puts before each line.
 */
#include "base/log.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {
LogSink logSink = nullptr;
}

void setLogSink(LogSink sink) { logSink = sink; }

void writeLog(const char* text) {
  // A null text goes on as an empty line; with no sink installed the line is dropped.
  if (logSink) logSink(text ? text : "");
}

std::string hresultText(const char* step, int32_t hr) {
  char buf[128] = {};
  // The cast to unsigned prints a negative HRESULT as eight hex digits, e.g. -2147467259 gives
  // "hr=0x80004005"; the 128-byte buffer cuts a long step name.
  std::snprintf(buf, sizeof(buf), "%s hr=0x%08" PRIx32, step ? step : "", static_cast<uint32_t>(hr));
  return buf;
}

void logHresult(const char* step, int32_t hr) { writeLog(hresultText(step, hr).c_str()); }

std::string logLinePrefix(unsigned hour, unsigned minute, unsigned second, unsigned millisecond) {
  char buf[64] = {};
  std::snprintf(buf, sizeof(buf), "[%02u:%02u:%02u.%03u] ", hour, minute, second, millisecond);
  return buf;
}
