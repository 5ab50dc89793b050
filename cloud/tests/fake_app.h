// Test stand-in for the program shell (settings, text table, message boxes):
// texts come from maps the test fills, message boxes are recorded.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace fake_app {

struct ShownMessage {
    std::wstring key;
    std::wstring text;
    unsigned style = 0;
    HWND owner = nullptr;
    DWORD threadId = 0;
};

void SetTexts(std::map<std::wstring, std::wstring> texts);
void SetMessages(std::map<std::wstring, std::wstring> messages);
std::vector<ShownMessage> TakeShownMessages();

}  // namespace fake_app
