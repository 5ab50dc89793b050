// The text a result shows: lines for most types, bank card name and number,
// and the reshaped bank account opening permit.
#pragma once
#include <functional>
#include <string>

#include "ocr_result.h"

// Widens a narrow string from the system's ANSI code page.
using AnsiWidener = std::function<std::wstring(const std::string&)>;

// Composed text of a result for the run's type; empty when there is nothing
// to show (the caller then shows the "OCRNone" text).
std::wstring ComposeResultText(const OcrResult& result, OcrRequestType runType,
                               const AnsiWidener& widenAnsi);

// Text between start and end markers, searched from position; see the .cpp.
std::wstring ExtractBetween(const std::wstring& text, const std::wstring& start,
                            const std::wstring& end, bool includeStart, int& position);

// Approval number, serial number, company, legal representative, bank and
// account of a permit's recognised text; empty when it is no permit.
std::wstring ReformatAccountPermit(const std::wstring& text);
