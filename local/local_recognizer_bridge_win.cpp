#include "local/local_recognizer_bridge.h"

#include <objidl.h>
#include <gdiplus.h>
#include <tlhelp32.h>

#include <cwctype>
#include <memory>
#include <vector>

#include "app/app_settings.h"
#include "app/diagnostics.h"

namespace {

constexpr wchar_t kRecognizerFile[] = L"recognition\\QNYZY32.dll";
constexpr wchar_t kRecognizerProcess[] = L"qnyzy32.dll";
constexpr wchar_t kPreparedPicture[] = L"tmp.bmp";
constexpr wchar_t kResultFormat[] = L"RZOCR_FMT";
constexpr DWORD kRecognizerWaitMs = 5000;

std::wstring RecognizerPath() { return Environment().installFolder + L"\\" + kRecognizerFile; }

// GDI+ for the length of one preparation; the calls nest with any the
// program made itself.
class GdiplusSession {
public:
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        ok_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
    }
    ~GdiplusSession() {
        if (ok_) Gdiplus::GdiplusShutdown(token_);
    }
    bool ok() const { return ok_; }

private:
    ULONG_PTR token_ = 0;
    bool ok_ = false;
};

bool EncoderFor(const wchar_t* mimeType, CLSID& clsid) {
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i)
        if (wcscmp(codecs[i].MimeType, mimeType) == 0) {
            clsid = codecs[i].Clsid;
            return true;
        }
    return false;
}

// 8-bit indexed grey copy of a 24-bit bitmap; null when it cannot be made.
std::unique_ptr<Gdiplus::Bitmap> GreyCopy(Gdiplus::Bitmap& colour) {
    if (colour.GetPixelFormat() != PixelFormat24bppRGB) return nullptr;
    const UINT width = colour.GetWidth(), height = colour.GetHeight();
    auto grey = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat8bppIndexed);
    if (grey->GetLastStatus() != Gdiplus::Ok) return nullptr;
    std::vector<BYTE> paletteBytes(sizeof(Gdiplus::ColorPalette) + 255 * sizeof(Gdiplus::ARGB));
    auto* palette = reinterpret_cast<Gdiplus::ColorPalette*>(paletteBytes.data());
    palette->Flags = Gdiplus::PaletteFlagsGrayScale;
    palette->Count = 256;
    for (UINT i = 0; i < 256; ++i) palette->Entries[i] = Gdiplus::Color::MakeARGB(255, BYTE(i), BYTE(i), BYTE(i));
    if (grey->SetPalette(palette) != Gdiplus::Ok) return nullptr;

    Gdiplus::Rect all(0, 0, INT(width), INT(height));
    Gdiplus::BitmapData source{}, target{};
    if (colour.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat24bppRGB, &source) != Gdiplus::Ok)
        return nullptr;
    if (grey->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat8bppIndexed, &target) != Gdiplus::Ok) {
        colour.UnlockBits(&source);
        return nullptr;
    }
    for (UINT y = 0; y < height; ++y) {
        const BYTE* in = static_cast<const BYTE*>(source.Scan0) + INT_PTR(y) * source.Stride;
        BYTE* out = static_cast<BYTE*>(target.Scan0) + INT_PTR(y) * target.Stride;
        for (UINT x = 0; x < width; ++x, in += 3)  // bytes are B, G, R
            out[x] = static_cast<BYTE>(0.299 * in[2] + 0.587 * in[1] + 0.114 * in[0]);
    }
    grey->UnlockBits(&target);
    colour.UnlockBits(&source);
    return grey;
}

}  // namespace

LocalRecognizerBridge::~LocalRecognizerBridge() { TerminateRecognizerByName(kRecognizerProcess); }

bool LocalRecognizerBridge::IsRecognizerInstalled() const {
    DWORD attributes = GetFileAttributesW(RecognizerPath().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool LocalRecognizerBridge::RecognizeLocally(const std::wstring& imagePath, std::wstring& text) {
    std::wstring picture = PrepareRecognitionPicture(imagePath);
    if (picture.empty()) return false;
    TerminateRecognizerByName(kRecognizerProcess);

    const std::wstring recognizer = RecognizerPath();
    std::vector<wchar_t> commandLine(recognizer.size() + picture.size() + 8, L'\0');
    swprintf(commandLine.data(), commandLine.size(), L"\"%ls\" \"%ls\"", recognizer.c_str(), picture.c_str());

    UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    bool result = false;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        TraceErrorCode(-1);
    } else {
        processHandle = process.hProcess;
        WaitForSingleObject(processHandle, kRecognizerWaitMs);
        DWORD exitCode = 0;
        GetExitCodeProcess(processHandle, &exitCode);
        DebugTrace(L"Exit code %d\n", static_cast<int>(exitCode));
        CloseHandle(process.hThread);
        CloseHandle(processHandle);
        processHandle = nullptr;

        std::string block = ReadResultBlock();
        if (!block.empty()) {
            const int length = static_cast<int>(strnlen(block.data(), block.size()));
            int wide = MultiByteToWideChar(CP_THREAD_ACP, 0, block.data(), length, nullptr, 0);
            std::wstring converted(static_cast<size_t>(wide > 0 ? wide : 0), L'\0');
            if (wide > 0) MultiByteToWideChar(CP_THREAD_ACP, 0, block.data(), length, converted.data(), wide);
            text = std::move(converted);
            result = true;
        }
    }
    SetErrorMode(previousMode);
    return result;
}

std::wstring LocalRecognizerBridge::PrepareRecognitionPicture(const std::wstring& imagePath) {
    const std::wstring target = Environment().userDataFolder + L"\\" + kPreparedPicture;
    if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES && !DeleteFileW(target.c_str()))
        return L"";
    GdiplusSession gdiplus;
    CLSID bmp;
    if (!gdiplus.ok() || !EncoderFor(L"image/bmp", bmp)) return L"";

    Gdiplus::Bitmap source(imagePath.c_str());
    if (source.GetLastStatus() != Gdiplus::Ok) return L"";
    const INT width = static_cast<INT>(source.GetWidth()), height = static_cast<INT>(source.GetHeight());
    if (width <= 0 || height <= 0) return L"";
    std::unique_ptr<Gdiplus::Bitmap> colour(source.Clone(0, 0, width, height, PixelFormat24bppRGB));
    if (!colour || colour->GetLastStatus() != Gdiplus::Ok) return L"";

    std::unique_ptr<Gdiplus::Bitmap> grey = GreyCopy(*colour);
    Gdiplus::Bitmap& saved = grey ? *grey : *colour;  // the colour copy when grey failed
    if (saved.Save(target.c_str(), &bmp, nullptr) != Gdiplus::Ok) return L"";
    return target;
}

std::string LocalRecognizerBridge::ReadResultBlock() {
    resultFormat = RegisterWindowMessageW(kResultFormat);
    if (!OpenClipboard(nullptr)) return "";
    HANDLE data = GetClipboardData(resultFormat);
    if (!data) {
        CloseClipboard();
        return "";
    }
    const char* bytes = static_cast<const char*>(GlobalLock(data));
    if (!bytes) {
        CloseClipboard();
        return "";
    }
    std::string copy;
    const SIZE_T size = GlobalSize(data);
    if (size != 0 && bytes[0] != '\0') copy.assign(bytes, size);
    GlobalUnlock(data);
    EmptyClipboard();
    CloseClipboard();
    return copy;
}

bool LocalRecognizerBridge::TerminateRecognizerByName(const wchar_t* fileName) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry)) {
        std::wstring name = entry.szExeFile;
        for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
        if (name != fileName) continue;
        found = true;
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID)) {
            TerminateProcess(process, 0);
            CloseHandle(process);
        }
    }
    CloseHandle(snapshot);
    return found;
}
