// The start-up switches of kovaOCR.exe. Each is found by a plain,
// case-sensitive substring search of the command-line text.
#pragma once
#include <string_view>

enum class StartAction { Uninstall, Install, Normal };

// "/uninstall" is tested before "/install", which it contains.
StartAction ChooseStartAction(std::wstring_view commandLine);
// Only looked at on a normal start: create the main window hidden.
bool HasAutorunSwitch(std::wstring_view commandLine);
