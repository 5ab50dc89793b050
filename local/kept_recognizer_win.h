// One recognizer program kept running for picture after picture: its
// engines and models load once, not for every picture. It is started for a
// batch (or ahead of need), reused while the program path and the reading
// (Simplified or Traditional) stay the same, and ended after an idle minute,
// by EndKeptRecognizer, or with this program (its job object). One picture
// at a time: a second caller meanwhile is told Busy and runs a recognizer
// of its own.
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "local/recognizer_process_win.h"
#include "recognizer/program/result_message.h"

// Where the recognizer program is and how it reads.
struct RecognizerProgram {
    std::wstring path;    // the program
    std::wstring folder;  // it runs in
    bool traditional = false;
};

enum class KeptReading {
    Read,        // the message for this picture
    Busy,        // another picture is being read
    NotStarted,  // no recognizer could be started
    Overran,     // it ran too long or stopped working, also when started again
    Ended,       // it ended (or its pipe broke) without answering, also when started again
    Cancelled,
};

class KeptRecognizer {
public:
    static KeptRecognizer& Shared();

    // Starts a recognizer unless one is running for `program`; returns at once.
    void StartAhead(const RecognizerProgram& program);
    // Reads one picture (its ANSI path): the message that names it. A
    // recognizer that ends, overruns or answers for another picture is
    // replaced and the picture asked for once more.
    KeptReading Read(const RecognizerProgram& program, const std::string& ansiPicture, const RecognizerWait& limits,
                     const std::atomic<bool>* cancel, kova::recognizer::ResultMessage& message);
    // Asks the running recognizer to end and waits until it is gone (it is
    // ended when it does not end by itself within 2 s). True when it ended by
    // itself, or none ran.
    bool End();

    // Recognizers started so far, and whether one runs now.
    unsigned starts() const { return starts_; }
    bool running();
    // How long a recognizer may wait for its next picture (a minute by default).
    void SetIdleLimit(DWORD ms) { idleLimitMs_ = ms; }

private:
    KeptRecognizer() = default;
    struct Running;
    KeptReading ReadOnce(const RecognizerProgram& program, const std::string& ansiPicture,
                         const RecognizerWait& limits, const std::atomic<bool>* cancel,
                         kova::recognizer::ResultMessage& message);
    // Under the lock: a recognizer for `program`, started when needed.
    bool Ensure(const RecognizerProgram& program);
    // Under the lock: `gracefully`, as End; else ended at once (a recognizer
    // that failed or was cancelled).
    bool EndLocked(bool gracefully = false);
    void WatchIdleness();

    std::mutex lock_;  // one picture at a time
    std::atomic<unsigned> starts_{0};
    std::atomic<DWORD> idleLimitMs_{60000};
    std::unique_ptr<Running> running_;
    ULONGLONG lastUse_ = 0;
    bool watching_ = false;
};

// Ends the program's kept recognizer (a new one starts with the next
// picture); see KeptRecognizer::End.
bool EndKeptRecognizer();
