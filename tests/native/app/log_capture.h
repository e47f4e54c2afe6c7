// Collects what writeLog is given, for the duration of a test.
#pragma once

#include <string>
#include <vector>

#include "base/log.h"

class LogCapture {
 public:
  LogCapture() {
    lines().clear();
    setLogSink(&LogCapture::collect);
  }
  ~LogCapture() { setLogSink(nullptr); }
  static std::vector<std::string>& lines() {
    static std::vector<std::string> collected;
    return collected;
  }

 private:
  static void collect(const char* text) { lines().emplace_back(text); }
};
