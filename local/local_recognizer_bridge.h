// Recognises one picture with the local recognizer program (recognition\QNYZY32.dll)
// and takes its text from the "RZOCR_FMT" clipboard block.
#pragma once
#include <windows.h>

#include <string>

class LocalRecognizerBridge {
public:
    LocalRecognizerBridge() = default;
    ~LocalRecognizerBridge();  // ends a recognizer that outlived the wait
    LocalRecognizerBridge(const LocalRecognizerBridge&) = delete;
    LocalRecognizerBridge& operator=(const LocalRecognizerBridge&) = delete;

    bool IsRecognizerInstalled() const;
    // True when the recognizer left a non-empty block; text then holds it as UTF-16.
    bool RecognizeLocally(const std::wstring& imagePath, std::wstring& text);

    std::wstring PrepareRecognitionPicture(const std::wstring& imagePath);
    std::string ReadResultBlock();
    bool TerminateRecognizerByName(const wchar_t* fileName);

private:
    HANDLE processHandle = nullptr;
    UINT resultFormat = 0;
};
