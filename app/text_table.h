// Keyed UI texts from language\cn.dat / tw.dat.
#pragma once
#include <string>

// Value of key in the "Text" stream, at most 259 characters, empty when missing.
std::wstring LookupText(const wchar_t* key);
// Value of key in the "Message" stream, at most 259 characters, empty when missing.
std::wstring LookupMessage(const wchar_t* key);

// The table file of the UI language: installFolder\language\cn.dat for code
// page 936, tw.dat for 950. Lookups give empty texts when it is missing.
std::wstring TextTableFile();
// Points every lookup at another table file (empty: back to the default).
// For tests and tools; set it before other threads look texts up.
void SetTextTableFile(const std::wstring& path);

// Value of key in the named stream of a table file, at most 259 characters;
// empty when the file, the stream or the key is missing, or when the stream
// is 131,072 bytes or longer (outside the format).
std::wstring LookupTableValue(const std::wstring& file, const wchar_t* stream, const wchar_t* key);
