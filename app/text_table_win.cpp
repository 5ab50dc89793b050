/*
 * Finds UI texts by key in a compound file whose streams hold scrambled UTF-16 records. The public
 * lookups choose a stream and the current table file, then one function reads the stream,
 * unscrambles it and searches it for the key. Nothing is cached, so each lookup opens the file
 * again and a changed path counts from the next lookup on. The override path is the only state
 * that can change, and no lock guards it.
 */
#include <windows.h>
#include <objbase.h>

#include <vector>

#include "app_settings.h"
#include "text_table.h"
#include "text_table_format.h"

#ifndef KOVA_TEXT_TABLE_MASK
#error "KOVA_TEXT_TABLE_MASK must be defined by the build"
#endif

namespace {

// Code page of the user interface; selects the table file.
constexpr UINT kUiCodePage = 936;

std::wstring& OverrideFile() {
    static std::wstring path;
    return path;
}

// The folder comes without a closing backslash, which the caller adds. The executable's own folder
// serves when no install folder is set.
std::wstring ProgramFolder() {
    const std::wstring& install = Environment().installFolder;
    if (!install.empty()) return install;
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path, n);
    size_t cut = p.find_last_of(L'\\');
    return cut == std::wstring::npos ? L"" : p.substr(0, cut);
}

// Reads the whole stream into buffer; false for a missing or unreadable
// stream and for one too long for the format.
bool ReadTableStream(const std::wstring& file, const wchar_t* name, std::vector<uint8_t>& buffer, ULONG& size) {
    IStorage* storage = nullptr;
    HRESULT hr = StgOpenStorage(file.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &storage);
    if (FAILED(hr) || !storage) return false;
    IStream* stream = nullptr;
    // Structured storage requires exclusive sharing for opening a stream; the storage above is
    // opened so that other readers can still share the file.
    hr = storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
    bool ok = false;
    if (SUCCEEDED(hr) && stream) {
        STATSTG stat = {};
        if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart < texttable::kStreamBufferBytes) {
            size = 0;
            // The buffer must hold kStreamBufferBytes, as the caller makes it. A read that fills
            // it completely is refused, as is an empty stream.
            ok = SUCCEEDED(stream->Read(buffer.data(), ULONG(texttable::kStreamBufferBytes), &size)) && size > 0 &&
                 size < texttable::kStreamBufferBytes;
        }
        stream->Release();
    }
    storage->Release();
    return ok;
}

std::wstring Lookup(const wchar_t* stream, const wchar_t* key) { return LookupTableValue(TextTableFile(), stream, key); }

}  // namespace

std::wstring TextTableFile() {
    if (!OverrideFile().empty()) return OverrideFile();
    // Any other code page gives an empty path, for which a lookup returns an empty text without
    // opening a file.
    const wchar_t* name = kUiCodePage == 936 ? L"cn.dat" : kUiCodePage == 950 ? L"tw.dat" : nullptr;
    return name ? ProgramFolder() + L"\\language\\" + name : L"";
}

void SetTextTableFile(const std::wstring& path) { OverrideFile() = path; }

std::wstring LookupTableValue(const std::wstring& file, const wchar_t* stream, const wchar_t* key) {
    if (file.empty() || !key) return {};
    // Structured storage works without COM on the calling thread, so lookups
    // leave the thread's apartment alone.
    std::vector<uint8_t> buffer(texttable::kStreamBufferBytes, 0);
    ULONG size = 0;
    std::wstring result;
    if (ReadTableStream(file, stream, buffer, size)) {
        // XOR undoes itself, so the same call scrambles and unscrambles. It needs the exact stream
        // size, because the end of the stream is stored plain.
        texttable::ScrambleWords(buffer.data(), size, KOVA_TEXT_TABLE_MASK);
        // An odd last byte is left out. The casts below rely on wchar_t having 16 bits on Windows.
        size_t units = size / 2;
        std::u16string_view text(reinterpret_cast<const char16_t*>(buffer.data()), units);
        std::u16string value;
        std::u16string_view wantedKey(reinterpret_cast<const char16_t*>(key), wcslen(key));
        if (texttable::FindRecordValue(text, wantedKey, texttable::kMaxValueUnits, value))
            result.assign(reinterpret_cast<const wchar_t*>(value.data()), value.size());
    }
    return result;
}

std::wstring LookupText(const wchar_t* key) { return Lookup(L"Text", key); }
std::wstring LookupMessage(const wchar_t* key) { return Lookup(L"Message", key); }
