/*
 * Keeps one recognizer process alive between pictures, sending each picture's path through a
 * request pipe and taking the answer from a result pipe. Read and StartAhead go through Ensure,
 * which reuses the process or replaces it. One mutex guards the process, its pipes and the time of
 * last use, and is held for a whole reading, so callers that only try the lock turn away instead
 * of queueing. A background thread takes the same mutex to end a process left idle.
 */
#include "local/kept_recognizer_win.h"

#include <string>
#include <system_error>
#include <thread>

#include "app/diagnostics.h"
#include "local/result_stream_win.h"
#include "recognizer/program/recognizer_protocol.h"

// One process with the pipes made for it. They are replaced together, so bytes left over from an
// earlier recognizer can't reach the next one.
struct KeptRecognizer::Running {
    RecognizerProgram program;
    KeptRecognizerPipes pipes;
    RecognizerProcess process;
};

namespace {

constexpr DWORD kLookForIdlenessMs = 1000;
// Asked to end, a recognizer closes its engines and ends within this.
constexpr DWORD kOwnEndMs = 2000;
// After the recognizer ended: how long what it wrote may take to be read.
constexpr DWORD kLastWordsMs = 5000;

// Widens char by char, which is right only for ASCII.
std::wstring Wide(const char* ascii) { return std::wstring(ascii, ascii + std::char_traits<char>::length(ascii)); }

bool SameProgram(const RecognizerProgram& a, const RecognizerProgram& b) {
    return a.path == b.path && a.folder == b.folder && a.traditional == b.traditional;
}

}  // namespace

KeptRecognizer& KeptRecognizer::Shared() {
    // Never destroyed: the idleness watcher may still look at it while the
    // program ends, and the job object ends the recognizer with the program.
    static KeptRecognizer* shared = new KeptRecognizer;
    return *shared;
}

// Waits for the lock, so during a reading it returns only after that reading is over.
bool KeptRecognizer::running() {
    std::lock_guard<std::mutex> hold(lock_);
    return running_ && running_->process.Running();
}

void KeptRecognizer::StartAhead(const RecognizerProgram& program) {
    std::unique_lock<std::mutex> hold(lock_, std::try_to_lock);
    // A recognizer that already runs also gets its idle time restarted here.
    if (hold.owns_lock() && Ensure(program)) lastUse_ = GetTickCount64();
}

bool KeptRecognizer::End() {
    std::lock_guard<std::mutex> hold(lock_);
    return EndLocked(true);
}

bool KeptRecognizer::EndLocked(bool gracefully) {
    if (!running_) return true;
    bool byItself = false;
    if (gracefully) {
        // Closing the request pipe is how the recognizer is asked to end, so it must come before
        // the wait.
        running_->pipes.CloseRequests();
        byItself = running_->process.EndsWithin(kOwnEndMs);
    }
    running_->process.End();
    running_.reset();
    return byItself;
}

bool KeptRecognizer::Ensure(const RecognizerProgram& program) {
    if (running_ && SameProgram(running_->program, program) && running_->process.Running() &&
        !running_->pipes.ended())
        return true;
    // Reached also when the old process died or its pipe ended; it is dropped without the graceful
    // wait.
    EndLocked();
    auto fresh = std::make_unique<Running>();
    fresh->program = program;
    if (!fresh->pipes.ok()) return false;
    std::wstring command = L"\"" + program.path + L"\" " + Wide(kova::recognizer::kServeSwitch);
    if (program.traditional) command += L" /tw";
    command += L" " + fresh->pipes.CommandLineSwitches();
    if (!fresh->process.Start(command, program.folder,
                              {fresh->pipes.requestsReadEnd(), fresh->pipes.resultsWriteEnd()}))
        return false;
    fresh->pipes.StartReading();
    // Stored only once the process has started, so a failed start leaves running_ empty and the
    // next call tries afresh.
    running_ = std::move(fresh);
    ++starts_;
    WatchIdleness();
    return true;
}

KeptReading KeptRecognizer::Read(const RecognizerProgram& program, const std::string& ansiPicture,
                                 const RecognizerWait& limits, const std::atomic<bool>* cancel,
                                 kova::recognizer::ResultMessage& message) {
    std::unique_lock<std::mutex> hold(lock_, std::try_to_lock);
    // Returns before any EndLocked, so a Busy caller leaves the other caller's recognizer alone.
    if (!hold.owns_lock()) return KeptReading::Busy;
    KeptReading outcome = ReadOnce(program, ansiPicture, limits, cancel, message);
    if (outcome == KeptReading::Ended || outcome == KeptReading::Overran) {
        DebugTrace(L"Kept recognizer failed (%d); a new one reads the picture again\n", static_cast<int>(outcome));
        EndLocked();
        // The second try gets the same limits again, so a picture that overruns twice can take
        // about double the time.
        outcome = ReadOnce(program, ansiPicture, limits, cancel, message);
    }
    // A cancelled recognizer may still be working on its picture; kept, its late answer would meet
    // the next request.
    if (outcome != KeptReading::Read) EndLocked();
    // Taken after the reading, so a long reading doesn't count as idle time.
    lastUse_ = GetTickCount64();
    return outcome;
}

KeptReading KeptRecognizer::ReadOnce(const RecognizerProgram& program, const std::string& ansiPicture,
                                     const RecognizerWait& limits, const std::atomic<bool>* cancel,
                                     kova::recognizer::ResultMessage& message) {
    if (!Ensure(program)) return KeptReading::NotStarted;
    KeptRecognizerPipes& pipes = running_->pipes;
    if (!pipes.Ask(ansiPicture)) return KeptReading::Ended;
    bool finished = false;
    for (;;) {
        if (finished) {
            // What it wrote before it ended still counts.
            if (WaitForSingleObject(pipes.ready(), kLastWordsMs) != WAIT_OBJECT_0) return KeptReading::Ended;
        } else {
            switch (running_->process.Wait(limits, cancel, pipes.ready())) {
            case RecognizerEnd::Cancelled:
                return KeptReading::Cancelled;
            case RecognizerEnd::Overran:
            case RecognizerEnd::Stalled:
                return KeptReading::Overran;
            case RecognizerEnd::Finished:
                finished = true;
                // Goes round the outer loop; from then on only the pipe is waited for, not the
                // process.
                continue;
            case RecognizerEnd::Answered:
                break;
            }
        }
        std::string bytes;
        if (pipes.Take(bytes)) {
            // A message only counts for the picture it names. Every picture
            // asked for before was answered or its recognizer ended, so one
            // that answers for another picture is not to be trusted further.
            if (kova::recognizer::DecodeResultMessage(bytes, message) && message.picture == ansiPicture)
                return KeptReading::Read;
            DebugTrace(L"Kept recognizer answered for another picture\n");
            return KeptReading::Ended;
        }
        // Checked after Take, so a message that came just before the pipe ended is still used. If
        // the pipe is still open, the loop waits again.
        if (pipes.ended()) return KeptReading::Ended;
    }
}

void KeptRecognizer::WatchIdleness() {
    // One watcher serves all later recognizers, as its loop has no exit. If the thread can't be
    // made, watching_ stays false and the next start tries again.
    if (watching_) return;
    try {
        std::thread([this] {
            for (;;) {
                Sleep(kLookForIdlenessMs);
                std::unique_lock<std::mutex> hold(lock_, std::try_to_lock);
                // With the default 60000 ms and a last use at tick 100000, the first look at tick
                // 160000 or later ends it. A look that finds the lock taken is skipped until the
                // next second.
                if (hold.owns_lock() && running_ && GetTickCount64() - lastUse_ >= idleLimitMs_) EndLocked(true);
            }
        }).detach();
        watching_ = true;
    } catch (const std::system_error&) {
        // Without a watcher the recognizer ends with the program.
    }
}

bool EndKeptRecognizer() { return KeptRecognizer::Shared().End(); }
