// The pipes of a recognizer kept for picture after picture: picture paths go
// in through one (whose read end only that recognizer holds), result
// messages come back one after the other through the other (whose write end
// only it holds). Messages are taken whole; a stream that cannot be read as
// messages counts as ended.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

class KeptRecognizerPipes {
public:
    KeptRecognizerPipes();   // ok() tells whether both pipes exist
    ~KeptRecognizerPipes();  // closes this process's ends: the recognizer then ends
    KeptRecognizerPipes(const KeptRecognizerPipes&) = delete;
    KeptRecognizerPipes& operator=(const KeptRecognizerPipes&) = delete;

    bool ok() const { return requestsRead_ && resultsWrite_; }
    // The recognizer's ends, for its handle list, and its command line's
    // "/requests:<hex> /result:<hex>".
    HANDLE requestsReadEnd() const { return requestsRead_; }
    HANDLE resultsWriteEnd() const { return resultsWrite_; }
    std::wstring CommandLineSwitches() const;
    // Once the recognizer has started: drops its ends here (so that the
    // pipes end with it) and reads its results on a thread of their own.
    void StartReading();

    // Asks for one picture; false when the recognizer no longer reads.
    bool Ask(const std::string& ansiPicture);
    // Asks for no more: a kept recognizer then ends by itself.
    void CloseRequests();
    // Set while a whole message or the end of the stream waits to be taken.
    HANDLE ready() const;
    // The next whole message; false when none is there (see ended()).
    bool Take(std::string& message);
    bool ended() const;

private:
    struct Stream;
    HANDLE requestsRead_ = nullptr, requestsWrite_ = nullptr, resultsWrite_ = nullptr;
    std::shared_ptr<Stream> stream_;
};
