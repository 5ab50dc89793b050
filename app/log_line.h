// Pure parts of a run.log line.
#pragma once
#include <string>

// Bytes of a log line including its terminating NUL; a line never grows
// beyond this.
constexpr size_t kLogLineBufferBytes = 528;

// "[month/day hour:minute:second]-" without padding, e.g. "[7/3 9:5:3]-".
std::string LogTimeStamp(int month, int day, int hour, int minute, int second);
