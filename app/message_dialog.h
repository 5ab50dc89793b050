// The modal message dialog behind ShowMessage: CMessageDlg (window class
// "KovaOCRDialogClass") when the skin is there, else the plain form (window
// class "KovaOCRPlainDialogClass"); owned by the caller, centred, modal on
// the calling thread. Buttons "btnYes" (6), "btnClose" (7), "btnLeft" (12); closing the
// dialog any other way answers 7.
#pragma once
#include <windows.h>

#include <string>

enum MessageResult { kMessageYes = 6, kMessageClose = 7, kMessageLeft = 12 };

struct MessageDialogTexts {
    std::wstring caption;
    std::wstring text;
    std::wstring yesText, closeText, leftText;  // empty: the layout's own
};

int RunMessageDialog(HWND owner, const MessageDialogTexts& texts, unsigned style);

// The same dialog without the skin: plain Win32 controls (buttons with the
// ids below). RunMessageDialog falls back to it when the skin layout cannot
// be loaded.
int RunPlainMessageDialog(HWND owner, const MessageDialogTexts& texts, unsigned style);

// Control ids of the buttons of the plain dialog (the results they answer).
constexpr int kYesButtonId = kMessageYes;
constexpr int kCloseButtonId = kMessageClose;
constexpr int kLeftButtonId = kMessageLeft;
