// Recognises one picture with the local recognizer program (recognition\QNYZY32.dll)
// and takes its text from the result pipe it gave that recognizer alone; the
// clipboard is never touched.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "local/recognizer_process_win.h"
#include "result_document.h"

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

class LocalRecognizerBridge {
public:
    LocalRecognizerBridge() = default;
    LocalRecognizerBridge(const LocalRecognizerBridge&) = delete;
    LocalRecognizerBridge& operator=(const LocalRecognizerBridge&) = delete;

    bool IsRecognizerInstalled() const;
    // True when the recognizer sent a non-empty text for this picture; text
    // then holds it as UTF-16.
    bool RecognizeLocally(const std::wstring& imagePath, std::wstring& text);
    LocalFailure lastFailure() const { return failure_; }
    // After PictureUnreadable: why the reader refused the file.
    enum class Unreadable { NotAPicture, Damaged, CannotOpen };
    Unreadable unreadableReason() const { return unreadable_; }
    // After a RecognizeLocally that gave text: the box of each of its lines
    // (split at line breaks) in pixels of the picture, from the recognizer's
    // lines block; a line it gave no box for has an unknown one. Empty when
    // the recognizer published no lines block.
    const std::vector<kova::output::LineBox>& lineBoxes() const { return lineBoxes_; }

    // The grey picture(s) handed to the recognizer, written to a folder whose
    // path the recognizer can take: one per band of a picture taller than the
    // recognizer reads, top band first. Empty when none could be written
    // (lastFailure says why).
    std::vector<std::wstring> PrepareRecognitionPictures(const std::wstring& imagePath);
    // The single grey picture of a picture that needs no bands; empty otherwise.
    std::wstring PrepareRecognitionPicture(const std::wstring& imagePath);
    // The recognizer's block (up to the first NUL) as UTF-16; the block is in
    // code page 936 unless the recognizer read Traditional Chinese on a Big5
    // system.
    static std::wstring DecodeResultBlock(const std::string& block, unsigned codePage = 936);

    void SetWaitLimits(const RecognizerWait& limits) { wait_ = limits; }
    // While *cancel is set, a recognition ends within about 100 ms: the
    // waits stop and a running recognizer is ended through its handle.
    void SetCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }

private:
    bool RunOnBand(const std::wstring& picture, bool traditional, std::string& block);
    // The lines block of the band just read ("" when there was none).
    std::string bandLines_;
    std::vector<int> bandTops_;  // of the pictures PrepareRecognitionPictures gave
    std::vector<kova::output::LineBox> lineBoxes_;

    RecognizerWait wait_;
    const std::atomic<bool>* cancel_ = nullptr;
    LocalFailure failure_ = LocalFailure::None;
    Unreadable unreadable_ = Unreadable::NotAPicture;
};
