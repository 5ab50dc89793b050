// The clipboard as the main window uses it beyond the local recognizer's
// block: a result's text put on it, and pictures taken from it (copied
// picture files, or a picture that is saved as a PNG file first).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Replaces the clipboard's contents with text; false (clipboard left as it
// was) when it could not be opened or the text not placed.
bool PutClipboardText(HWND owner, const std::wstring& text);

enum class ClipboardPictures {
    Files,       // copied files: paths holds them all, pictures or not
    Saved,       // a picture: paths holds the one PNG file it was saved as
    Nothing,     // no files and no picture that could be read
    Busy,        // another program holds the clipboard open
    SaveFailed,  // a picture, but the PNG file could not be written
};

// Reads the clipboard: copied files first (CF_HDROP), then a picture in the
// "PNG" format, CF_DIB, CF_DIBV5 or CF_BITMAP, the first that can be read.
// A picture is written as a new PNG file in folder (created when missing)
// under a name that does not collide; older pasted pictures there beyond the
// newest few are deleted, except those named in keep.
ClipboardPictures TakeClipboardPictures(HWND owner, const std::wstring& folder, const std::vector<std::wstring>& keep,
                                        std::vector<std::wstring>& paths);
