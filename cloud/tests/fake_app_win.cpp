/*
 * Replaces the program's settings, text table, message boxes and diagnostics with in-memory
 * versions for tests. A test fills the tables, runs the code under test and then collects the
 * recorded messages. The three message functions differ in how they obtain the text and all end in
 * Record, which stores the message and asks the installed sink for the answer.
 */
#include "fake_app.h"

#include <cwchar>
#include <mutex>

#include "app/app_settings.h"
#include "app/diagnostics.h"
#include "app/message_box.h"
#include "app/text_table.h"
#include "text_encoding.h"
#include "text_pattern.h"

namespace {

// Guards the tables, the recorded messages and the sink, since messages may be shown from several
// threads.
std::mutex mutex;
std::map<std::wstring, std::wstring> texts, messages;
std::vector<fake_app::ShownMessage> shown;
MessageSink sink;

// Returns a copy, so the caller holds nothing that a later SetTexts or SetMessages could replace.
// A null key is looked up as an empty one.
std::wstring Find(const std::map<std::wstring, std::wstring>& table, const wchar_t* key) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = table.find(key ? key : L"");
    return it == table.end() ? std::wstring() : it->second;
}

int Record(const wchar_t* key, std::wstring text, HWND_ owner, unsigned style) {
    MessageSink s;
    {
        std::lock_guard<std::mutex> lock(mutex);
        shown.push_back({key, text, style, owner, GetCurrentThreadId()});
        // The sink is copied under the lock but called after its release, so it may itself use
        // these functions without deadlocking on the non-recursive mutex.
        s = sink;
    }
    // Without a sink the answer is 7.
    return s ? s(key, text, style) : 7;
}

}  // namespace

namespace fake_app {

void SetTexts(std::map<std::wstring, std::wstring> t) {
    std::lock_guard<std::mutex> lock(mutex);
    texts = std::move(t);
}

void SetMessages(std::map<std::wstring, std::wstring> m) {
    std::lock_guard<std::mutex> lock(mutex);
    messages = std::move(m);
}

std::vector<ShownMessage> TakeShownMessages() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<ShownMessage> out;
    // The swap empties the record, so each call yields only what was shown since the previous one.
    out.swap(shown);
    return out;
}

}  // namespace fake_app

AppEnvironment& Environment() {
    // One object for the whole process: a value changed by one test is still there in the next.
    static AppEnvironment env;
    return env;
}

AppSettings& Settings() {
    static AppSettings settings;
    return settings;
}

void BuildAppEnvironment() {}
void LoadAppSettings() {}
// Reports success but stores nothing.
bool WriteSetting(const wchar_t*, const wchar_t*, int) { return true; }

// The whole text-table interface, for the same reason as the diagnostics below.
std::wstring LookupText(const wchar_t* key) { return Find(texts, key); }
std::wstring LookupMessage(const wchar_t* key) { return Find(messages, key); }
std::wstring TextTableFile() { return L""; }
void SetTextTableFile(const std::wstring&) {}
std::wstring LookupTableValue(const std::wstring&, const wchar_t*, const wchar_t*) { return L""; }

int ShowMessage(const wchar_t* key, HWND_ owner, unsigned style, const wchar_t* defaultText) {
    std::wstring text = Find(messages, key);
    // The default replaces a missing entry and an empty one alike.
    if (text.empty() && defaultText) text = defaultText;
    return Record(key, text, owner, style);
}

int ShowMessageFormatted(const wchar_t* key, const wchar_t* argument, HWND_ owner, unsigned style) {
    // There is no default text here: a missing key leaves an empty pattern to format.
    return Record(key, FormatText(Find(messages, key), {std::wstring(argument ? argument : L"")}), owner, style);
}

int ShowMessageText(const wchar_t* key, const std::wstring& text, HWND_ owner, unsigned style) {
    return Record(key, text, owner, style);
}

void SetMessageSink(MessageSink s) {
    std::lock_guard<std::mutex> lock(mutex);
    sink = std::move(s);
}

// The whole diagnostics interface, so that the linker never pulls the real
// one in for a symbol of it (the local bridge uses TraceErrorCode).
void SetLogFilePath(const wchar_t*) {}
void WriteLog(const wchar_t*, ...) {}
void DebugTrace(const wchar_t*, ...) {}
void TraceErrorCode(long) {}
void InstallCrashFilter() {}
