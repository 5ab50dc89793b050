// Recognises one picture with the local recognizer program (recognition\QNYZY32.dll)
// and takes its text from the result pipe it gave that recognizer alone; the
// clipboard is never touched.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "local/local_reader.h"
#include "local/recognizer_process_win.h"
#include "recognizer/program/result_message.h"
#include "result_document.h"

class LocalRecognizerBridge : public LocalReader {
public:
    LocalRecognizerBridge() = default;
    LocalRecognizerBridge(const LocalRecognizerBridge&) = delete;
    LocalRecognizerBridge& operator=(const LocalRecognizerBridge&) = delete;

    bool IsRecognizerInstalled() const override;
    // True when the recognizer sent a non-empty text for this picture; text
    // then holds it as UTF-16.
    bool RecognizeLocally(const std::wstring& imagePath, std::wstring& text) override;
    LocalFailure lastFailure() const override { return failure_; }
    // After PictureUnreadable: why the reader refused the file.
    using Unreadable = UnreadablePicture;
    Unreadable unreadableReason() const override { return unreadable_; }
    // After a RecognizeLocally that gave text: the box of each of its lines
    // (split at line breaks) in pixels of the picture, from the recognizer's
    // lines block; a line it gave no box for has an unknown one. Empty when
    // the recognizer published no lines block.
    const std::vector<kova::output::LineBox>& lineBoxes() const override { return lineBoxes_; }
    // After a RecognizeLocally that gave text: the rows of a tall picture that
    // could not be read, top first (a band failed, and so did its smaller
    // pieces tried once more); the text holds the rest. Empty when all was read.
    const std::vector<PictureRows>& unreadRows() const override { return unreadRows_; }
    // After a RecognizeLocally: the recognizer's neural engine is installed
    // but its runtime or models did not load, so its other engines read.
    bool neuralUnavailable() const override { return neuralUnavailable_; }
    // Starts the kept recognizer (kept_recognizer_win.h) unless it runs.
    void StartAhead() override;

    // The grey picture handed to the recognizer for a picture that needs no
    // bands, written to a folder whose path the recognizer can take; empty
    // otherwise (lastFailure says why when it could not be written).
    std::wstring PrepareRecognitionPicture(const std::wstring& imagePath);
    // The recognizer's block (up to the first NUL) as UTF-16; the block is in
    // code page 936 unless the recognizer read Traditional Chinese on a Big5
    // system.
    static std::wstring DecodeResultBlock(const std::string& block, unsigned codePage = 936);

    void SetWaitLimits(const RecognizerWait& limits) { wait_ = limits; }
    // While *cancel is set, a recognition ends within about 100 ms: the
    // waits stop and a running recognizer is ended through its handle.
    void SetCancelFlag(const std::atomic<bool>* cancel) override { cancel_ = cancel; }

private:
    class Picture;   // the picture converted for the recognizer
    struct Reading;  // one RecognizeLocally's pictures and what they gave
    // Reads rows [top, bottom) of the picture. When they fail and `retry`
    // is set, they are read once more in pieces of at most half as many
    // rows; rows that fail then are unread. False only when cancelled.
    bool ReadRows(const Picture& picture, int top, int bottom, bool retry, Reading& reading);
    // One band with the kept recognizer (kept_recognizer_win.h), or with a
    // recognizer of its own while another call uses that one.
    bool RunOnBand(const std::wstring& picture, bool traditional, std::string& block);
    bool RunOnce(const std::wstring& picture, const std::string& ansiPicture, bool traditional, std::string& block);
    void TakeMessage(kova::recognizer::ResultMessage&& message, std::string& block);
    // The lines block of the band just read ("" when there was none).
    std::string bandLines_;
    std::vector<kova::output::LineBox> lineBoxes_;
    std::vector<PictureRows> unreadRows_;
    bool neuralUnavailable_ = false;

    RecognizerWait wait_;
    const std::atomic<bool>* cancel_ = nullptr;
    LocalFailure failure_ = LocalFailure::None;
    Unreadable unreadable_ = Unreadable::NotAPicture;
};
