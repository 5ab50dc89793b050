#include "command_line.h"

StartAction ChooseStartAction(std::wstring_view commandLine) {
    if (commandLine.find(L"/uninstall") != std::wstring_view::npos) return StartAction::Uninstall;
    if (commandLine.find(L"/install") != std::wstring_view::npos) return StartAction::Install;
    return StartAction::Normal;
}

bool HasAutorunSwitch(std::wstring_view commandLine) {
    return commandLine.find(L"/autorun") != std::wstring_view::npos;
}
