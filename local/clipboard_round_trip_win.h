// The clipboard around a local recognition: the recognizer hands its text
// over on the clipboard, so what the user had there is saved first and put
// back afterwards, and programs that recognise at the same time take turns.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

// Held by one recognizing program of the session at a time, from saving the
// user's clipboard until it is restored.
class RecognizerClipboardTurn {
public:
    // Waits up to waitMs for the turn; a set *cancel ends the wait early
    // (looked at every 100 ms) without the turn.
    explicit RecognizerClipboardTurn(DWORD waitMs, const std::atomic<bool>* cancel = nullptr);
    ~RecognizerClipboardTurn();
    RecognizerClipboardTurn(const RecognizerClipboardTurn&) = delete;
    RecognizerClipboardTurn& operator=(const RecognizerClipboardTurn&) = delete;
    bool held() const { return held_; }

private:
    HANDLE mutex_ = nullptr;
    bool held_ = false;
};

// Opens the clipboard without an owner window, trying again for a while
// when another program holds it.
bool OpenClipboardPatiently(DWORD waitMs = 2000);

// A copy of every clipboard format that can be copied: memory blocks (texts,
// pictures as DIBs, dropped-file lists, registered formats) and enhanced
// metafiles. Formats the system makes from others come back the same way.
class SavedClipboard {
public:
    SavedClipboard() = default;
    ~SavedClipboard();
    SavedClipboard(const SavedClipboard&) = delete;
    SavedClipboard& operator=(const SavedClipboard&) = delete;

    // False when the clipboard could not be opened.
    bool Save();
    // Puts the copy back, unless someone has put something new on the
    // clipboard meanwhile: it must hold nothing, or a block in one of
    // `ours`. False when the clipboard could not be opened.
    bool Restore(const std::vector<UINT>& ours);

private:
    struct Entry {
        UINT format;
        HANDLE data;  // HGLOBAL, or HENHMETAFILE for CF_ENHMETAFILE
    };
    static void Free(Entry& entry);
    std::vector<Entry> entries_;
};
