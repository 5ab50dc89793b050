/*
 * Keeps two pipes to one child process: picture paths go out as lines, and result messages come
 * back. A detached thread appends what arrives to the shared Stream and sets its event; Take cuts
 * one message off the front and resets the event when nothing more waits. The bytes, the ended
 * flag and changes to the event are guarded by the Stream's lock. The switches have to be built
 * before StartReading, which closes the child's ends here and so turns ok() false.
 */
#include "local/result_stream_win.h"

#include <mutex>
#include <system_error>
#include <thread>

#include "local/result_pipe_win.h"
#include "recognizer/program/recognizer_protocol.h"
#include "recognizer/program/result_message.h"

struct KeptRecognizerPipes::Stream {
    HANDLE readEnd = nullptr;
    HANDLE ready = nullptr;  // manual reset: a whole message or the end is waiting
    std::mutex lock;
    std::string bytes;
    bool ended = false;
    ~Stream() {
        if (readEnd) CloseHandle(readEnd);
        if (ready) CloseHandle(ready);
    }
    // Under the lock: whether a message or the end waits.
    bool Waiting() const {
        // A length of 0 counts as a message that is not complete yet.
        const size_t length = kova::recognizer::LeadingMessageLength(bytes);
        return ended || (length != 0 && length != kova::recognizer::kNotAMessage);
    }
};

namespace {

// A pipe whose end `inheritable` (0 read, 1 write) alone may go to a child.
bool MakePipe(HANDLE& read, HANDLE& write, int inheritable) {
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, nullptr, TRUE};
    if (!CreatePipe(&read, &write, &attributes, 0)) return false;
    // CreatePipe made both ends inheritable; the end kept here loses that, so with 0 it is the
    // write end.
    SetHandleInformation(inheritable == 0 ? write : read, HANDLE_FLAG_INHERIT, 0);
    return true;
}

void Close(HANDLE& handle) {
    if (handle) CloseHandle(handle);
    handle = nullptr;
}

}  // namespace

KeptRecognizerPipes::KeptRecognizerPipes() : stream_(std::make_shared<Stream>()) {
    stream_->ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!stream_->ready || !MakePipe(requestsRead_, requestsWrite_, 0)) return;
    if (!MakePipe(stream_->readEnd, resultsWrite_, 1)) {
        // Clearing the first pipe makes ok() false, so half a pair never counts as usable.
        Close(requestsRead_), Close(requestsWrite_);
        stream_->readEnd = nullptr;
    }
}

KeptRecognizerPipes::~KeptRecognizerPipes() {
    Close(requestsRead_), Close(requestsWrite_), Close(resultsWrite_);
}

std::wstring KeptRecognizerPipes::CommandLineSwitches() const {
    return HandleArgument(kova::recognizer::kRequestChannelSwitch, requestsRead_) + L" " +
           HandleArgument(kova::recognizer::kResultChannelSwitch, resultsWrite_);
}

void KeptRecognizerPipes::StartReading() {
    if (!ok()) return;
    Close(requestsRead_), Close(resultsWrite_);
    std::shared_ptr<Stream> stream = stream_;
    auto read = [stream] {
        char chunk[65536];
        DWORD got = 0;
        while (ReadFile(stream->readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0) {
            // Taken only after ReadFile returns, so a read that blocks does not hold up Take or
            // ended().
            std::lock_guard<std::mutex> hold(stream->lock);
            // Counts all bytes not yet taken, which may be several messages. The break releases
            // this lock before the one below is acquired.
            if (stream->bytes.size() + got > kova::recognizer::kMaxResultMessageBytes) {
                stream->ended = true;  // more than any message: nothing more is taken
                break;
            }
            stream->bytes.append(chunk, got);
            if (stream->Waiting()) SetEvent(stream->ready);
        }
        std::lock_guard<std::mutex> hold(stream->lock);
        // From here Waiting() stays true, so the event is not reset again and a waiter always
        // wakes.
        stream->ended = true;
        SetEvent(stream->ready);
    };
    try {
        // Detached: it owns its state and ends when the recognizer's end is closed.
        std::thread(read).detach();
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> hold(stream->lock);
        stream->ended = true;
        SetEvent(stream->ready);
    }
}

bool KeptRecognizerPipes::Ask(const std::string& ansiPicture) {
    // A newline separates requests, so a path containing one would arrive as two. Also false once
    // CloseRequests has run.
    if (!requestsWrite_ || ansiPicture.find('\n') != std::string::npos) return false;
    const std::string line = ansiPicture + "\n";
    DWORD written = 0;
    return WriteFile(requestsWrite_, line.data(), DWORD(line.size()), &written, nullptr) && written == line.size();
}

// Only the requests pipe closes; results can still arrive and be taken.
void KeptRecognizerPipes::CloseRequests() { Close(requestsWrite_); }

HANDLE KeptRecognizerPipes::ready() const { return stream_->ready; }

bool KeptRecognizerPipes::Take(std::string& message) {
    std::lock_guard<std::mutex> hold(stream_->lock);
    const size_t length = kova::recognizer::LeadingMessageLength(stream_->bytes);
    // Set before the Waiting() check below, which then leaves the event set for whoever waits on
    // the stream.
    if (length == kova::recognizer::kNotAMessage) stream_->ended = true;  // not ours to read on
    const bool whole = length != 0 && length != kova::recognizer::kNotAMessage;
    if (whole) {
        message = stream_->bytes.substr(0, length);
        stream_->bytes.erase(0, length);
    }
    // With messages of 30 and 40 bytes buffered, the first call takes 30 and the event stays set
    // for the other 40.
    if (!stream_->Waiting()) ResetEvent(stream_->ready);
    return whole;
}

bool KeptRecognizerPipes::ended() const {
    std::lock_guard<std::mutex> hold(stream_->lock);
    // Whole messages may still be buffered when this is true, so Take has to be called until it
    // returns false.
    return stream_->ended;
}
