// Start-up rules of the main program that need no platform.
#pragma once

// Safe mode: "/safe" or "--safe" anywhere in the command line (plain,
// case-sensitive substrings; a null command line counts as empty), or Shift
// held at start.
bool detectSafeMode(const wchar_t* commandLine, bool shiftDown);

// Exit codes of the main program.
constexpr int ExitNormal = 0;
constexpr int ExitRegisterClassFailed = 2;
constexpr int ExitCreateWindowFailed = 3;

extern const wchar_t* const FirstRunNoticeCaption;
extern const wchar_t* const FirstRunNoticeText;
extern const wchar_t* const InstanceMutexName;
