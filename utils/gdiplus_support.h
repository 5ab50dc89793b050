// GDI+ for the length of a piece of work, and its picture encoders.
#pragma once
#include <windows.h>

// Starts GDI+ and shuts it down again; the calls nest with any the program
// made itself.
class GdiplusSession {
public:
    GdiplusSession();
    ~GdiplusSession();
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;
    bool ok() const { return ok_; }

private:
    ULONG_PTR token_ = 0;
    bool ok_ = false;
};

// The encoder for a MIME type ("image/png", "image/jpeg", "image/bmp");
// false when GDI+ has none (or is not started).
bool FindPictureEncoder(const wchar_t* mimeType, CLSID& clsid);
