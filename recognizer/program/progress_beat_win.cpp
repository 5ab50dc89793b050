#include "progress_beat_win.h"

#include <windows.h>

#include <string>

#include "recognizer_protocol.h"

namespace kova::program {
namespace {

constexpr DWORD kLookEveryMs = 200;

ULONGLONG Total(const FILETIME& kernel, const FILETIME& user) {
    auto value = [](const FILETIME& t) { return ULARGE_INTEGER{{t.dwLowDateTime, t.dwHighDateTime}}.QuadPart; };
    return value(kernel) + value(user);
}

// Processor time of every thread of the process but the calling one (the
// engines may work on threads of their own).
ULONGLONG WorkTime() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    const ULONGLONG all = Total(kernel, user);
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return all;
    return all - Total(kernel, user);
}

DWORD WINAPI BeatLoop(void* parameter) {
    volatile LONG* counter = static_cast<volatile LONG*>(parameter);
    ULONGLONG last = WorkTime();
    for (;;) {
        Sleep(kLookEveryMs);
        const ULONGLONG now = WorkTime();
        if (now != last) InterlockedIncrement(counter);
        last = now;
    }
}

}  // namespace

void StartProgressBeat() {
    const std::string name = kova::recognizer::kProgressPrefix + std::to_string(GetCurrentProcessId());
    HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name.c_str());
    if (!mapping) return;
    void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(LONG));
    if (!view) {
        CloseHandle(mapping);
        return;
    }
    // The view lives for the rest of the process.
    auto* counter = static_cast<volatile LONG*>(view);
    InterlockedIncrement(counter);  // started
    if (HANDLE thread = CreateThread(nullptr, 0, BeatLoop, const_cast<LONG*>(counter), 0, nullptr)) CloseHandle(thread);
}

}  // namespace kova::program
