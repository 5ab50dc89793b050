// The private channel a recognizer hands its result through: an anonymous
// pipe whose write end only the recognizer started for this one picture
// holds. Nothing another program writes (the clipboard, a file) is ever
// taken for a result, and a result is always the one of the job that asked.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

// `name` followed by the handle's value in hexadecimal, the way the
// recognizer finds an inherited handle on its command line ("/result:1a4").
std::wstring HandleArgument(const char* name, HANDLE handle);

class ResultPipe {
public:
    ResultPipe();   // ok() tells whether the pipe exists
    ~ResultPipe();  // closes this process's ends
    ResultPipe(const ResultPipe&) = delete;
    ResultPipe& operator=(const ResultPipe&) = delete;

    bool ok() const { return writeEnd_ != nullptr; }
    // Inheritable: for the recognizer's handle list.
    HANDLE writeEnd() const { return writeEnd_; }
    // "/result:" and the write end's value in hexadecimal, as the recognizer
    // reads it from its command line.
    std::wstring CommandLineSwitch() const;
    // Once the recognizer has started: drops this process's write end (so
    // that the pipe ends with the recognizer) and reads on a thread of its own.
    void StartReading();
    // After the recognizer has ended: what it wrote. False when nothing
    // complete could be had (more than a result can be, or the reading did
    // not end within waitMs).
    bool Finish(std::string& bytes, DWORD waitMs = 5000);

private:
    struct Reading;
    HANDLE writeEnd_ = nullptr;
    std::shared_ptr<Reading> reading_;
};
