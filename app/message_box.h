// Message boxes by text-table key. Style values: 64 information, 16 error,
// 32 warning, 4 yes/no, 3 yes/no/cancel. Results: 6 yes, 7 close/no,
// 12 left button; 3 answers 6 yes, 7 no or 2 cancel.
#pragma once
#include <functional>
#include <string>

using HWND_ = struct HWND__*;

int ShowMessage(const wchar_t* key, HWND_ owner, unsigned style, const wchar_t* defaultText = nullptr);
int ShowMessageFormatted(const wchar_t* key, const wchar_t* argument, HWND_ owner, unsigned style);
// A text the caller filled in itself (several arguments), shown as the
// message of key.
int ShowMessageText(const wchar_t* key, const std::wstring& text, HWND_ owner, unsigned style);

// A process without dialogs (the console front end, tests) routes every
// message here instead of showing CMessageDlg. Arguments: key, final text,
// style; the return value is the message result.
using MessageSink = std::function<int(const std::wstring& key, const std::wstring& text, unsigned style)>;
void SetMessageSink(MessageSink sink);
