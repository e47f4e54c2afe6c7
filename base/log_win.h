// The log's file writer: the sink that initPaths installs.
#pragma once

// Appends "[hh:mm:ss.mmm] text" and CRLF to Halcyra.log at appPaths.logPath;
// does nothing while that path is empty or the file cannot be opened.
void appendLogLineToFile(const char* text);
