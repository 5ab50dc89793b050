// The text files of recognition results: UTF-16 little-endian with a
// byte-order mark. Shared by the main window and the console front end.
#pragma once
#include <string>

// Writes the whole text to a temporary file beside path, which then replaces
// path: a failure at any point (full disk, a file held by another program)
// leaves what path held before. False, with the reason in the log, when the
// text could not be written.
bool SaveResultText(const std::wstring& path, const std::wstring& text);

// Reads the file (shared with other readers and writers, as sync clients and
// editors hold it), without its byte-order mark. False when it cannot be
// opened or read; an empty file is an empty text.
bool ReadResultText(const std::wstring& path, std::wstring& text);
