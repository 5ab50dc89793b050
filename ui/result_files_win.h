// The files of recognition results: texts in UTF-16 little-endian with a
// byte-order mark, or the bytes of another output format. Shared by the main
// window and the console front end.
#pragma once
#include <string>

#include "result_document.h"

// Writes the whole text to a temporary file beside path, which then replaces
// path: a failure at any point (full disk, a file held by another program)
// leaves what path held before. False, with the reason in the log, when the
// text could not be written.
bool SaveResultText(const std::wstring& path, const std::wstring& text);
// The same for a file of any format, bytes as they are.
bool SaveResultBytes(const std::wstring& path, const std::string& bytes);

// Creates a folder of this run's own under parent (made when missing): the
// first of name, name1, name2 … that did not exist. A folder that exists,
// even one another run made a moment ago, is never shared. False when no
// folder could be made (folder: the last name tried).
bool CreateOwnOutputFolder(const std::wstring& parent, const std::wstring& name, std::wstring& folder);

// Reads the file (shared with other readers and writers, as sync clients and
// editors hold it), without its byte-order mark. False when it cannot be
// opened or read; an empty file is an empty text.
bool ReadResultText(const std::wstring& path, std::wstring& text);

// The picture as the searchable PDF shows it: a JPEG file's own bytes, any
// other picture encoded as JPEG. False when it cannot be read.
bool LoadPagePicture(const std::wstring& picturePath, kova::output::PagePicture& picture);
