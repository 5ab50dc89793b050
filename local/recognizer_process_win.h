// One run of the recognizer program, owned by the call that started it: it
// runs in a job object that ends it when we end, is watched while it shows
// that it works, and is ended and waited for when it does not finish.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

// How long a recognizer may run: in all, and without any sign of work (its
// progress counter and its processor time both standing still).
struct RecognizerWait {
    DWORD totalMs = 60000;
    DWORD quietMs = 15000;
};

enum class RecognizerEnd { Finished, Answered, Overran, Stalled, Cancelled };

class RecognizerProcess {
public:
    RecognizerProcess() = default;
    ~RecognizerProcess();  // ends a recognizer that is still running
    RecognizerProcess(const RecognizerProcess&) = delete;
    RecognizerProcess& operator=(const RecognizerProcess&) = delete;

    // False when the program could not be started (the reason is traced).
    // It runs in folder (its own), never in the caller's current folder,
    // which the open dialog may have moved to a picture's folder. inherit:
    // the handles it inherits (its pipes' ends), and no others.
    bool Start(std::wstring commandLine, const std::wstring& folder, std::vector<HANDLE> inherit = {});
    // Waits until the recognizer ends, `answered` (an event, if given) is
    // set, the recognizer overruns the total limit or stops showing progress
    // for longer than the quiet limit, or *cancel is set (looked at every
    // 100 ms). The recognizer is left running: End it.
    RecognizerEnd Wait(const RecognizerWait& limits, const std::atomic<bool>* cancel = nullptr,
                       HANDLE answered = nullptr);
    bool Running() const;
    // Ends the recognizer and returns once it is gone.
    void End();
    // True when the recognizer has ended within `ms`.
    bool EndsWithin(DWORD ms) const;
    DWORD ExitCode() const;

private:
    LONG Progress() const;
    ULONGLONG ProcessorTime() const;

    HANDLE job_ = nullptr;
    HANDLE process_ = nullptr;
    HANDLE progressMapping_ = nullptr;
    volatile LONG* progress_ = nullptr;
};
