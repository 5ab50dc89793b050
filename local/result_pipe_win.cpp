/*
 * Makes an anonymous pipe for one child process and collects all that the child writes until its
 * end closes. The constructor makes the pipe and the event. The switch has to be built before
 * StartReading, which drops the handle it names. A detached thread then fills the Reading, and
 * Finish waits for its event before it touches the bytes. Object and thread share the Reading, so
 * whichever lets go last closes the read end.
 */
#include "result_pipe_win.h"

#include <cstdint>
#include <system_error>
#include <thread>

#include "recognizer/program/recognizer_protocol.h"
#include "recognizer/program/result_message.h"

struct ResultPipe::Reading {
    HANDLE readEnd = nullptr;
    HANDLE done = nullptr;  // set when the reading ended
    std::string bytes;
    bool overflow = false;
    ~Reading() {
        if (readEnd) CloseHandle(readEnd);
        if (done) CloseHandle(done);
    }
};

ResultPipe::ResultPipe() : reading_(std::make_shared<Reading>()) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inheritable, 0)) return;
    // Only the write end goes to the recognizer.
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    reading_->readEnd = read;
    reading_->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!reading_->done) {
        CloseHandle(write);
        return;
    }
    // Set last, so ok() holds only when both the pipe and its event exist.
    writeEnd_ = write;
}

ResultPipe::~ResultPipe() {
    if (writeEnd_) CloseHandle(writeEnd_);
}

void ResultPipe::StartReading() {
    if (!ok()) return;
    // While a write end stays open here, ReadFile would never report the end of the pipe.
    CloseHandle(writeEnd_);
    writeEnd_ = nullptr;
    std::shared_ptr<Reading> reading = reading_;
    try {
        // Detached: it owns its state and ends when the recognizer's end is closed.
        std::thread([reading] {
            char chunk[65536];
            DWORD got = 0;
            while (ReadFile(reading->readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0) {
                // Stays set once the limit is passed; reading goes on, so the writer does not
                // block on a full pipe.
                if (reading->bytes.size() + got > kova::recognizer::kMaxResultMessageBytes) reading->overflow = true;
                if (!reading->overflow) reading->bytes.append(chunk, got);
            }
            SetEvent(reading->done);
        }).detach();
    } catch (const std::system_error&) {
        SetEvent(reading->done);  // nothing will be read
    }
}

std::wstring HandleArgument(const char* name, HANDLE handle) {
    const std::string prefix = name;
    unsigned long long value = reinterpret_cast<uintptr_t>(handle);
    std::wstring digits;
    // Lowest digit first, each put in front: 420 gives 4, then a, then 1, so "1a4". The loop runs
    // once even for 0, giving "0".
    do {
        digits.insert(digits.begin(), L"0123456789abcdef"[value % 16]);
        value /= 16;
    } while (value);
    return std::wstring(prefix.begin(), prefix.end()) + digits;
}

std::wstring ResultPipe::CommandLineSwitch() const {
    return HandleArgument(kova::recognizer::kResultChannelSwitch, writeEnd_);
}

bool ResultPipe::Finish(std::string& bytes, DWORD waitMs) {
    // After a timeout the thread may still be appending, so the bytes are left alone.
    if (!reading_->done || WaitForSingleObject(reading_->done, waitMs) != WAIT_OBJECT_0) return false;
    if (reading_->overflow) return false;
    bytes = std::move(reading_->bytes);
    return true;
}
