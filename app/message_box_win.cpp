#include <windows.h>

#include <mutex>

#include "message_box.h"
#include "message_dialog.h"
#include "text_table.h"
#include "text_table_format.h"
#include "text_pattern.h"

namespace {

std::mutex sinkLock;
MessageSink& Sink() {
    static MessageSink sink;
    return sink;
}

int Show(const wchar_t* key, HWND owner, unsigned style, const std::wstring& text) {
    MessageSink sink;
    {
        std::lock_guard<std::mutex> hold(sinkLock);
        sink = Sink();
    }
    if (sink) return sink(key ? key : L"", text, style);
    MessageDialogTexts texts;
    texts.caption = LookupMessage(L"Title");
    texts.text = text;
    if ((style & MB_TYPEMASK) != MB_YESNOCANCEL) return RunMessageDialog(owner, texts, style);
    // Yes, No and Cancel: "btnYes" answers yes, "btnLeft" no, and the
    // closing buttons (the bottom one and the caption's) cancel.
    texts.yesText = LookupMessage(L"AnswerYes");
    texts.leftText = LookupMessage(L"AnswerNo");
    if (texts.yesText.empty()) texts.yesText = L"是";
    if (texts.leftText.empty()) texts.leftText = L"否";
    int answer = RunMessageDialog(owner, texts, (style & ~unsigned(MB_TYPEMASK)) | unsigned(MB_YESNO));
    return answer == kMessageYes ? IDYES : answer == kMessageLeft ? IDNO : IDCANCEL;
}

}  // namespace

void SetMessageSink(MessageSink sink) {
    std::lock_guard<std::mutex> hold(sinkLock);
    Sink() = std::move(sink);
}

int ShowMessage(const wchar_t* key, HWND_ owner, unsigned style, const wchar_t* defaultText) {
    std::wstring text = LookupMessage(key);
    if (text.empty() && defaultText) text = std::wstring(defaultText).substr(0, texttable::kMaxValueUnits);
    return Show(key, owner, style, text);
}

int ShowMessageText(const wchar_t* key, const std::wstring& text, HWND_ owner, unsigned style) {
    return Show(key, owner, style, text.substr(0, texttable::kMaxValueUnits));
}

int ShowMessageFormatted(const wchar_t* key, const wchar_t* argument, HWND_ owner, unsigned style) {
    std::wstring text = FormatText(LookupMessage(key), {std::wstring(argument ? argument : L"")});
    return Show(key, owner, style, text);
}
