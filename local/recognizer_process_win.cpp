/*
 * Starts a child process suspended, puts it in a job and sets up a shared progress counter before
 * letting it run. Wait polls for an answer, the process's end, cancellation and two time limits,
 * and only reports which came first; stopping the process is left to End, which the destructor
 * also calls. The object owns the process, job and mapping handles. Start assigns them without
 * closing earlier ones, so it is to be called once per object.
 */
#include "local/recognizer_process_win.h"

#include <vector>

#include "app/diagnostics.h"
#include "recognizer/program/recognizer_protocol.h"

namespace {

constexpr DWORD kLookEveryMs = 100;
constexpr DWORD kEndWaitMs = 10000;

// The system kills the job's processes when the last handle to it closes. That also happens when
// this program dies without running its destructors, so the recognizer does not outlive it.
HANDLE KillOnCloseJob() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

}  // namespace

RecognizerProcess::~RecognizerProcess() {
    End();
    if (progress_) UnmapViewOfFile(const_cast<LONG*>(progress_));
    if (progressMapping_) CloseHandle(progressMapping_);
    if (process_) CloseHandle(process_);
    // Closing the job also ends whatever is still running in it, such as a process the recognizer
    // started.
    if (job_) CloseHandle(job_);
}

bool RecognizerProcess::Start(std::wstring commandLine, const std::wstring& folder, std::vector<HANDLE> inherit) {
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    // Exactly these handles are inherited, not whatever else is inheritable.
    std::vector<char> attributes;
    SIZE_T size = 0;
    // This first call is expected to fail; it only reports how many bytes the list needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributes.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    // The list refers to the handle array without copying it, so `inherit` has to stay unchanged
    // until the list is deleted after CreateProcessW.
    const bool inherits = !inherit.empty() && InitializeProcThreadAttributeList(list, 1, 0, &size) &&
                          UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit.data(),
                                                    inherit.size() * sizeof(HANDLE), nullptr, nullptr);
    if (inherits) startup.lpAttributeList = list;
    if (!inherit.empty() && !inherits) {
        TraceErrorCode(-1);
        return false;
    }
    PROCESS_INFORMATION process{};
    // Suspended until it is in the job and its progress counter exists.
    const DWORD flags = CREATE_SUSPENDED | (inherits ? EXTENDED_STARTUPINFO_PRESENT : 0);
    // CreateProcessW may write into the command line, which is why it is passed by value and
    // handed over as a mutable buffer.
    const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, inherits, flags, nullptr,
                                       folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &process);
    if (inherits) DeleteProcThreadAttributeList(list);
    if (!started) {
        TraceErrorCode(-1);
        return false;
    }
    process_ = process.hProcess;
    job_ = KillOnCloseJob();
    // Where jobs cannot be nested the recognizer still ends through its own handle.
    if (job_ && !AssignProcessToJobObject(job_, process_)) {
        CloseHandle(job_);
        job_ = nullptr;
    }
    // The name contains the child's process id, known only once the process exists. Without the
    // mapping Progress stays 0 and processor time is the only sign of life.
    const std::string name = kova::recognizer::kProgressPrefix + std::to_string(process.dwProcessId);
    progressMapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG), name.c_str());
    if (progressMapping_)
        progress_ = static_cast<volatile LONG*>(MapViewOfFile(progressMapping_, FILE_MAP_READ, 0, 0, sizeof(LONG)));
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    return true;
}

LONG RecognizerProcess::Progress() const { return progress_ ? *progress_ : 0; }

// In units of 100 ns, kernel and user time added; Wait only compares it for change.
ULONGLONG RecognizerProcess::ProcessorTime() const {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process_, &created, &exited, &kernel, &user)) return 0;
    auto value = [](const FILETIME& t) { return ULARGE_INTEGER{{t.dwLowDateTime, t.dwHighDateTime}}.QuadPart; };
    return value(kernel) + value(user);
}

bool RecognizerProcess::Running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

RecognizerEnd RecognizerProcess::Wait(const RecognizerWait& limits, const std::atomic<bool>* cancel, HANDLE answered) {
    const ULONGLONG start = GetTickCount64();
    ULONGLONG lastSign = start;
    LONG progress = Progress();
    ULONGLONG cpu = ProcessorTime();
    // When both are signalled, WaitForMultipleObjects reports the lowest index, so `answered` has
    // to stay first.
    const HANDLE signals[] = {answered, process_};
    for (;;) {
        if (cancel && *cancel) return RecognizerEnd::Cancelled;
        // An answer counts before the end of a recognizer that answered and ended.
        const DWORD signalled = answered ? WaitForMultipleObjects(2, signals, FALSE, kLookEveryMs)
                                         : WaitForSingleObject(process_, kLookEveryMs);
        if (answered && signalled == WAIT_OBJECT_0) return RecognizerEnd::Answered;
        // Anything but a timeout ends the loop, a failed wait included; otherwise it would spin
        // without pausing.
        if (signalled != WAIT_TIMEOUT) return RecognizerEnd::Finished;
        const ULONGLONG now = GetTickCount64();
        const LONG newProgress = Progress();
        const ULONGLONG newCpu = ProcessorTime();
        // Either sign restarts the quiet time. With quietMs 30000 and totalMs 120000, a last sign
        // at 50 s gives Stalled at about 80 s, while steady work gives Overran at 120 s.
        if (newProgress != progress || newCpu != cpu) lastSign = now;
        progress = newProgress, cpu = newCpu;
        if (now - start >= limits.totalMs) return RecognizerEnd::Overran;
        if (now - lastSign >= limits.quietMs) return RecognizerEnd::Stalled;
    }
}

void RecognizerProcess::End() {
    if (!process_ || WaitForSingleObject(process_, 0) != WAIT_TIMEOUT) return;
    // TerminateProcess returns before the process is gone, hence the wait after it.
    TerminateProcess(process_, 1);
    // Gone, with its clipboard writes behind it, before anything is read.
    if (WaitForSingleObject(process_, kEndWaitMs) != WAIT_OBJECT_0) DebugTrace(L"Recognizer did not end\n");
}

// With no process started this is true; with `ms` 0 it only looks and does not wait.
bool RecognizerProcess::EndsWithin(DWORD ms) const {
    return !process_ || WaitForSingleObject(process_, ms) == WAIT_OBJECT_0;
}

// Gives 0 when no process was started, and STILL_ACTIVE (259) while it runs, so the code means
// something only after the end.
DWORD RecognizerProcess::ExitCode() const {
    DWORD code = 0;
    if (process_) GetExitCodeProcess(process_, &code);
    return code;
}
