#include "local/local_recognizer_bridge.h"

#include <objidl.h>
#include <gdiplus.h>

#include <atomic>
#include <cstring>
#include <cwctype>
#include <memory>

#include "app/app_settings.h"
#include "app/diagnostics.h"
#include "app/text_table.h"
#include "local/picture_bands.h"
#include "local/result_pipe_win.h"
#include "line_block.h"
#include "recognizer/program/recognizer_protocol.h"
#include "recognizer/program/result_message.h"

namespace {

constexpr wchar_t kRecognizerFolder[] = L"recognition";
constexpr wchar_t kRecognizerFile[] = L"QNYZY32.dll";
// The side files the recognizer derives from the picture name.
constexpr const wchar_t* kSideEndings[] = {L"txt", L"TRC", L"Sim", L"Chr"};

std::wstring RecognizerFolder() { return Environment().installFolder + L"\\" + kRecognizerFolder; }
std::wstring RecognizerPath() { return RecognizerFolder() + L"\\" + kRecognizerFile; }

// The path as the recognizer's ANSI command line will carry it; false when a
// character of it has no exact form in the system's ANSI code page.
bool ToAnsi(const std::wstring& path, std::string& ansi) {
    if (path.empty()) return false;
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), int(path.size()), nullptr, 0, nullptr,
                                &usedDefault);
    if (n <= 0 || usedDefault) return false;
    ansi.assign(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), int(path.size()), ansi.data(), n, nullptr,
                        &usedDefault);
    return !usedDefault;
}

bool AnsiSafe(const std::wstring& path) {
    std::string ansi;
    return ToAnsi(path, ansi);
}

std::wstring ShortPath(const std::wstring& path) {
    DWORD n = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (n == 0) return L"";
    std::wstring shortPath(n, L'\0');
    n = GetShortPathNameW(path.c_str(), shortPath.data(), n);
    shortPath.resize(n);
    return shortPath;
}

// A folder for the prepared pictures whose path the recognizer can take: the
// user data folder, else its short name, else a folder under the system's
// temporary folder (or its short name). Empty when there is none.
std::wstring RecognitionFolder() {
    const std::wstring userData = Environment().userDataFolder;
    if (!userData.empty()) {
        if (AnsiSafe(userData)) return userData;
        std::wstring shortName = ShortPath(userData);
        if (AnsiSafe(shortName)) return shortName;
    }
    wchar_t temp[MAX_PATH + 1] = {};
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH) return L"";
    std::wstring folder = std::wstring(temp) + L"kovaOCR";
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\recognition";
    CreateDirectoryW(folder.c_str(), nullptr);
    if (AnsiSafe(folder)) return folder;
    std::wstring shortName = ShortPath(folder);
    return AnsiSafe(shortName) ? shortName : L"";
}

// A name no other call, in this program or another, uses at the same time.
std::wstring PreparedPictureName(unsigned call, unsigned band) {
    wchar_t name[64];
    swprintf(name, 64, L"recog%lu_%u_%u.bmp", GetCurrentProcessId(), call, band);
    return name;
}

unsigned NextCall() {
    static std::atomic<unsigned> calls{0};
    return ++calls;
}

void DeletePreparedFiles(const std::vector<std::wstring>& pictures) {
    for (const std::wstring& picture : pictures) {
        DeleteFileW(picture.c_str());
        for (const wchar_t* ending : kSideEndings) DeleteFileW((picture.substr(0, picture.size() - 3) + ending).c_str());
    }
}

bool TraditionalChineseUi() {
    std::wstring table = TextTableFile();
    for (wchar_t& c : table) c = static_cast<wchar_t>(std::towlower(c));
    return table.size() >= 6 && table.compare(table.size() - 6, 6, L"tw.dat") == 0;
}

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

// Why the picture library refused a file: one that cannot be opened, one
// that starts like no picture, or a picture whose data is broken.
LocalRecognizerBridge::Unreadable WhyUnreadable(const std::wstring& path, Gdiplus::Status status) {
    using Unreadable = LocalRecognizerBridge::Unreadable;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Unreadable::CannotOpen;
    unsigned char head[8] = {};
    DWORD got = 0;
    ReadFile(file, head, sizeof head, &got, nullptr);
    CloseHandle(file);
    const bool knownStart = (got >= 2 && head[0] == 'B' && head[1] == 'M') ||
                            (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) ||
                            (got >= 8 && std::memcmp(head, "\x89PNG\r\n\x1A\n", 8) == 0) ||
                            (got >= 4 && std::memcmp(head, "GIF8", 4) == 0) ||
                            (got >= 4 && (std::memcmp(head, "II*", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0));
    if (!knownStart || status == Gdiplus::UnknownImageFormat) return Unreadable::NotAPicture;
    return Unreadable::Damaged;
}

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

// An 8-bit indexed bitmap whose palette is the 256 greys, entry i = (i, i, i);
// null when it cannot be made.
std::unique_ptr<Gdiplus::Bitmap> NewGreyBitmap(UINT width, UINT height) {
    auto grey = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat8bppIndexed);
    if (grey->GetLastStatus() != Gdiplus::Ok) return nullptr;
    std::vector<BYTE> paletteBytes(sizeof(Gdiplus::ColorPalette) + 255 * sizeof(Gdiplus::ARGB));
    auto* palette = reinterpret_cast<Gdiplus::ColorPalette*>(paletteBytes.data());
    palette->Flags = Gdiplus::PaletteFlagsGrayScale;
    palette->Count = 256;
    for (UINT i = 0; i < 256; ++i) palette->Entries[i] = Gdiplus::Color::MakeARGB(255, BYTE(i), BYTE(i), BYTE(i));
    if (grey->SetPalette(palette) != Gdiplus::Ok) return nullptr;
    return grey;
}

// Grey copy of a picture: each pixel 0.299·R + 0.587·G + 0.114·B, truncated,
// computed exactly (in floating point, greys such as (1, 1, 1) came out one
// darker). 24- and 32-bit pictures are read where they are; any other format
// through a 24-bit copy. Null when it cannot be made.
std::unique_ptr<Gdiplus::Bitmap> GreyCopy(Gdiplus::Bitmap& picture) {
    const UINT width = picture.GetWidth(), height = picture.GetHeight();
    const Gdiplus::PixelFormat own = picture.GetPixelFormat();
    const bool inPlace = own == PixelFormat24bppRGB || own == PixelFormat32bppRGB || own == PixelFormat32bppARGB;
    const Gdiplus::PixelFormat readAs = inPlace ? own : PixelFormat24bppRGB;
    const UINT step = readAs == PixelFormat24bppRGB ? 3 : 4;  // bytes B, G, R (, A) per pixel
    std::unique_ptr<Gdiplus::Bitmap> grey = NewGreyBitmap(width, height);
    if (!grey) return nullptr;
    Gdiplus::Rect all(0, 0, INT(width), INT(height));
    Gdiplus::BitmapData source{}, target{};
    if (picture.LockBits(&all, Gdiplus::ImageLockModeRead, readAs, &source) != Gdiplus::Ok) return nullptr;
    if (grey->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat8bppIndexed, &target) != Gdiplus::Ok) {
        picture.UnlockBits(&source);
        return nullptr;
    }
    for (UINT y = 0; y < height; ++y) {
        const BYTE* in = static_cast<const BYTE*>(source.Scan0) + INT_PTR(y) * source.Stride;
        BYTE* out = static_cast<BYTE*>(target.Scan0) + INT_PTR(y) * target.Stride;
        for (UINT x = 0; x < width; ++x, in += step)
            out[x] = static_cast<BYTE>((299u * in[2] + 587u * in[1] + 114u * in[0]) / 1000u);
    }
    grey->UnlockBits(&target);
    picture.UnlockBits(&source);
    return grey;
}

// Rows [top, bottom) of a grey bitmap as a grey bitmap of their own; null
// when it cannot be made.
std::unique_ptr<Gdiplus::Bitmap> GreyRows(Gdiplus::Bitmap& grey, INT top, INT bottom) {
    const INT width = INT(grey.GetWidth()), height = bottom - top;
    std::unique_ptr<Gdiplus::Bitmap> rows = NewGreyBitmap(UINT(width), UINT(height));
    if (!rows) return nullptr;
    Gdiplus::Rect from(0, top, width, height), to(0, 0, width, height);
    Gdiplus::BitmapData source{}, target{};
    if (grey.LockBits(&from, Gdiplus::ImageLockModeRead, PixelFormat8bppIndexed, &source) != Gdiplus::Ok)
        return nullptr;
    if (rows->LockBits(&to, Gdiplus::ImageLockModeWrite, PixelFormat8bppIndexed, &target) != Gdiplus::Ok) {
        grey.UnlockBits(&source);
        return nullptr;
    }
    for (INT y = 0; y < height; ++y)
        std::memcpy(static_cast<BYTE*>(target.Scan0) + INT_PTR(y) * target.Stride,
                    static_cast<const BYTE*>(source.Scan0) + INT_PTR(y) * source.Stride, size_t(width));
    rows->UnlockBits(&target);
    grey.UnlockBits(&source);
    return rows;
}

// Band starts of a tall picture, cut between text lines where it can be.
std::vector<int> Bands(Gdiplus::Bitmap* grey, INT width, INT height) {
    if (height <= kova::local::kMaxBandRows) return {0};
    Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData rows{};
    if (grey && grey->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat8bppIndexed, &rows) == Gdiplus::Ok) {
        std::vector<int> starts = kova::local::BandStarts(static_cast<const uint8_t*>(rows.Scan0), rows.Stride, width,
                                                          height, kova::local::kMaxBandRows);
        grey->UnlockBits(&rows);
        return starts;
    }
    std::vector<int> starts;
    for (int top = 0; top < height; top += kova::local::kMaxBandRows) starts.push_back(top);
    return starts;
}

}  // namespace

bool LocalRecognizerBridge::IsRecognizerInstalled() const {
    DWORD attributes = GetFileAttributesW(RecognizerPath().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::wstring> LocalRecognizerBridge::PrepareRecognitionPictures(const std::wstring& imagePath) {
    const std::wstring folder = RecognitionFolder();
    if (folder.empty()) {
        failure_ = LocalFailure::NoAnsiFolder;
        return {};
    }
    failure_ = LocalFailure::NotConverted;
    GdiplusSession gdiplus;
    CLSID bmp;
    if (!gdiplus.ok() || !EncoderFor(L"image/bmp", bmp)) return {};
    Gdiplus::Bitmap source(imagePath.c_str());
    const INT width = static_cast<INT>(source.GetWidth()), height = static_cast<INT>(source.GetHeight());
    if (source.GetLastStatus() != Gdiplus::Ok || width <= 0 || height <= 0) {
        failure_ = LocalFailure::PictureUnreadable;
        unreadable_ = WhyUnreadable(imagePath, source.GetLastStatus());
        return {};
    }
    std::unique_ptr<Gdiplus::Bitmap> grey = GreyCopy(source);
    std::unique_ptr<Gdiplus::Bitmap> colour;  // a 24-bit copy, saved instead when no grey copy could be made
    if (!grey) {
        colour.reset(source.Clone(0, 0, width, height, PixelFormat24bppRGB));
        if (!colour || colour->GetLastStatus() != Gdiplus::Ok) return {};
    }
    const std::vector<int> starts = Bands(grey.get(), width, height);
    bandTops_ = starts;

    failure_ = LocalFailure::PictureNotWritten;
    std::vector<std::wstring> pictures;
    const unsigned call = NextCall();
    for (size_t band = 0; band < starts.size(); ++band) {
        const std::wstring target = folder + L"\\" + PreparedPictureName(call, unsigned(band));
        std::unique_ptr<Gdiplus::Bitmap> bandPicture;
        Gdiplus::Bitmap* saved = grey ? grey.get() : colour.get();
        if (starts.size() > 1) {
            const INT top = starts[band], bottom = band + 1 < starts.size() ? starts[band + 1] : height;
            if (grey)
                bandPicture = GreyRows(*grey, top, bottom);
            else
                bandPicture.reset(colour->Clone(0, top, width, bottom - top, PixelFormat24bppRGB));
            if (!bandPicture || bandPicture->GetLastStatus() != Gdiplus::Ok) break;
            saved = bandPicture.get();
        }
        if ((GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES && !DeleteFileW(target.c_str())) ||
            saved->Save(target.c_str(), &bmp, nullptr) != Gdiplus::Ok)
            break;
        pictures.push_back(target);
    }
    if (pictures.size() != starts.size()) {
        DeletePreparedFiles(pictures);
        return {};
    }
    failure_ = LocalFailure::None;
    return pictures;
}

std::wstring LocalRecognizerBridge::PrepareRecognitionPicture(const std::wstring& imagePath) {
    std::vector<std::wstring> pictures = PrepareRecognitionPictures(imagePath);
    if (pictures.size() == 1) return pictures[0];
    DeletePreparedFiles(pictures);
    return L"";
}

bool LocalRecognizerBridge::RecognizeLocally(const std::wstring& imagePath, std::wstring& text) {
    failure_ = LocalFailure::None;
    if (!IsRecognizerInstalled()) {
        failure_ = LocalFailure::NotInstalled;
        return false;
    }
    const std::vector<std::wstring> pictures = PrepareRecognitionPictures(imagePath);
    if (pictures.empty()) return false;
    struct Cleanup {
        const std::vector<std::wstring>& pictures;
        ~Cleanup() { DeletePreparedFiles(pictures); }
    } cleanup{pictures};

    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    const bool traditional = TraditionalChineseUi();
    std::string all;
    bool ok = true;
    const unsigned codePage = kova::recognizer::ResultCodePage(traditional, GetACP());
    std::vector<std::wstring> blockTexts;
    std::vector<kova::output::LineBox> blockBoxes;
    bool allBandsHaveLines = true;
    lineBoxes_.clear();
    for (size_t band = 0; band < pictures.size(); ++band) {
        std::string block;
        ok = RunOnBand(pictures[band], traditional, block);
        if (!ok) break;
        all += block;
        // The band's lines, moved down to where the band lies in the picture.
        std::vector<kova::output::BlockLine> lines;
        allBandsHaveLines = allBandsHaveLines && kova::output::ReadLineBlock(bandLines_, lines);
        const int top = band < bandTops_.size() ? bandTops_[band] : 0;
        for (kova::output::BlockLine& line : lines) {
            blockTexts.push_back(DecodeResultBlock(line.text, codePage));
            if (line.box.Known()) line.box.top += top;
            blockBoxes.push_back(line.box);
        }
    }
    SetErrorMode(previousMode);
    if (!ok) return false;
    if (all.empty()) {
        failure_ = LocalFailure::NoText;
        return false;
    }
    // The recognizer's code page, whatever the code page of this thread.
    text = DecodeResultBlock(all, codePage);
    if (allBandsHaveLines) {
        std::vector<std::wstring> textLines;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find(L"\r\n", start);
            if (end == std::wstring::npos) end = text.size();
            textLines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        lineBoxes_ = kova::output::MatchLineBoxes(textLines, blockTexts, blockBoxes);
    }
    return true;
}

bool LocalRecognizerBridge::RunOnBand(const std::wstring& picture, bool traditional, std::string& block) {
    std::string ansiPicture;
    if (!ToAnsi(picture, ansiPicture)) {
        failure_ = LocalFailure::NoAnsiFolder;
        return false;
    }
    ResultPipe pipe;
    if (!pipe.ok()) {
        failure_ = LocalFailure::NotStarted;
        return false;
    }
    std::wstring command = L"\"" + RecognizerPath() + L"\" \"" + picture + L"\"";
    if (traditional) command += L" /tw";
    command += L" " + pipe.CommandLineSwitch();
    RecognizerProcess recognizer;
    if (!recognizer.Start(command, RecognizerFolder(), pipe.writeEnd())) {
        failure_ = LocalFailure::NotStarted;
        return false;
    }
    pipe.StartReading();
    const RecognizerEnd end = recognizer.Wait(wait_, cancel_);
    if (end == RecognizerEnd::Cancelled) {
        recognizer.End();
        failure_ = LocalFailure::Cancelled;
        return false;
    }
    if (end != RecognizerEnd::Finished) {
        recognizer.End();
        DebugTrace(L"Recognizer ended: it ran too long or stopped working\n");
        failure_ = LocalFailure::Overran;
        return false;
    }
    DebugTrace(L"Exit code %d\n", static_cast<int>(recognizer.ExitCode()));

    // Only this recognizer could write into the pipe; the message still has
    // to name the picture it was given.
    std::string bytes;
    kova::recognizer::ResultMessage message;
    bandLines_.clear();
    if (!pipe.Finish(bytes) || !kova::recognizer::DecodeResultMessage(bytes, message) ||
        message.picture != ansiPicture) {
        failure_ = LocalFailure::NoText;
        return false;
    }
    block = std::move(message.text);
    block.resize(strnlen(block.data(), block.size()));  // the text ends at a NUL, as on the clipboard
    bandLines_ = std::move(message.lines);
    return true;
}

std::wstring LocalRecognizerBridge::DecodeResultBlock(const std::string& block, unsigned codePage) {
    const int length = static_cast<int>(strnlen(block.data(), block.size()));
    if (length == 0) return L"";
    int wide = MultiByteToWideChar(codePage, 0, block.data(), length, nullptr, 0);
    std::wstring text(static_cast<size_t>(wide > 0 ? wide : 0), L'\0');
    if (wide > 0) MultiByteToWideChar(codePage, 0, block.data(), length, text.data(), wide);
    return text;
}
