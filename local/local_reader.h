// What a caller needs of a local recognizer, apart from how it runs: the
// recognition runner gets one injected (the programs plug in the bridge to
// recognition\QNYZY32.dll; a build or a test without it plugs in nothing).
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "output/result_document.h"

// Why the last RecognizeLocally gave no text.
enum class LocalFailure {
    None,
    NotInstalled,        // no recognizer program
    PictureUnreadable,   // the picture reader refuses the file (unreadableReason says why)
    NotConverted,        // the picture could not be converted (the system's picture library failed)
    NoAnsiFolder,        // no folder whose path the recognizer can take (all outside the ANSI code page)
    PictureNotWritten,   // the prepared picture could not be written
    NotStarted,          // the recognizer program could not be started
    Overran,             // the recognizer ran too long or stopped working, and was ended
    NoText,              // the recognizer finished without text
    Cancelled,           // the caller's cancel flag was set; the recognizer was ended
};

// Why the picture reader refused a file.
enum class UnreadablePicture { NotAPicture, Damaged, CannotOpen };

// Rows [top, bottom) of a picture.
struct PictureRows {
    int top = 0, bottom = 0;
};

class LocalReader {
public:
    virtual ~LocalReader() = default;

    virtual bool IsRecognizerInstalled() const = 0;
    // True when the recognizer gave a non-empty text for this picture.
    virtual bool RecognizeLocally(const std::wstring& imagePath, std::wstring& text) = 0;
    // While *cancel is set, a recognition ends within about 100 ms.
    virtual void SetCancelFlag(const std::atomic<bool>* cancel) = 0;

    virtual LocalFailure lastFailure() const = 0;
    // After PictureUnreadable: why the reader refused the file.
    virtual UnreadablePicture unreadableReason() const = 0;
    // After a RecognizeLocally that gave text: the box of each of its lines
    // in pixels of the picture (an unknown box where it gave none); empty
    // when the recognizer gave no boxes.
    virtual const std::vector<kova::output::LineBox>& lineBoxes() const = 0;
    // After a RecognizeLocally that gave text: the rows of the picture that
    // could not be read, top first; the text holds the rest.
    virtual const std::vector<PictureRows>& unreadRows() const = 0;
    // After a RecognizeLocally: the recognizer's best engine could not load,
    // so its other engines read.
    virtual bool neuralUnavailable() const = 0;
    // A picture is about to come (the user drops one, opens the capture):
    // the recognizer may start and load its models meanwhile. Returns at once.
    virtual void StartAhead() {}
};

// Makes the local reader for one picture; empty where there is none.
using LocalReaderFactory = std::function<std::unique_ptr<LocalReader>()>;
