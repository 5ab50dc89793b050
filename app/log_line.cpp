#include "log_line.h"

#include <cstdio>

std::string LogTimeStamp(int month, int day, int hour, int minute, int second) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "[%d/%d %d:%d:%d]-", month, day, hour, minute, second);
    return buf;
}
