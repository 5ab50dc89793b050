// Opt-in timing trace of the recognizer and its engines. When the
// environment variable KOVA_RECOGNIZER_TRACE names a file, every phase
// appends one line "<process ms> <pid> <phase> <ms> <detail>" to it; the
// program and each engine library write to the same file, so one run gives
// one timeline. Without the variable nothing is measured or written.
#pragma once

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(_WIN32)
#include <process.h>
#define KOVA_TRACE_PID _getpid()
#else
#include <unistd.h>
#define KOVA_TRACE_PID getpid()
#endif

namespace kova::trace {

inline const char* TraceFile() {
    static const char* file = [] {
        const char* value = std::getenv("KOVA_RECOGNIZER_TRACE");
        return value && *value ? value : nullptr;
    }();
    return file;
}

inline bool Enabled() { return TraceFile() != nullptr; }

inline double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// One line; `ms` is the phase's own length.
inline void Write(const char* phase, double ms, const char* format = "", ...) {
    const char* path = TraceFile();
    if (!path) return;
    char detail[256] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%.1f %d %s %.1f %s\n", NowMs(), int(KOVA_TRACE_PID), phase, ms, detail);
        std::fclose(file);
    }
}

// Measures the scope it lives in.
class Phase {
public:
    explicit Phase(const char* name) : name_(name), start_(Enabled() ? NowMs() : 0) {}
    ~Phase() {
        if (Enabled()) Write(name_, NowMs() - start_, "%s", detail_.c_str());
    }
    void Detail(const std::string& detail) { detail_ = detail; }
    Phase(const Phase&) = delete;
    Phase& operator=(const Phase&) = delete;

private:
    const char* name_;
    double start_;
    std::string detail_;
};

}  // namespace kova::trace
