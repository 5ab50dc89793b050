#include "local/local_recognizer_bridge.h"

#include <objidl.h>
#include <gdiplus.h>

#include <atomic>
#include <cstring>
#include <cwctype>
#include <memory>
#include <optional>

#include "app/app_settings.h"
#include "app/diagnostics.h"
#include "app/text_table.h"
#include "gdiplus_support.h"
#include "local/picture_bands.h"
#include "local/kept_recognizer_win.h"
#include "local/picture_frame.h"
#include "local/picture_upright.h"
#include "local/picture_upright_win.h"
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
// darker). A picture with transparency is laid on the background its ink
// stands out from. 24- and 32-bit pictures are read where they are; any
// other format through a 24-bit copy (a 32-bit one when it has
// transparency). Null when it cannot be made.
std::unique_ptr<Gdiplus::Bitmap> GreyCopy(Gdiplus::Bitmap& picture) {
    const UINT width = picture.GetWidth(), height = picture.GetHeight();
    const std::optional<uint8_t> background = kova::local::TransparencyBackground(picture);
    const Gdiplus::PixelFormat own = picture.GetPixelFormat();
    const bool inPlace = own == PixelFormat24bppRGB || own == PixelFormat32bppRGB || own == PixelFormat32bppARGB;
    const Gdiplus::PixelFormat readAs = background ? PixelFormat32bppARGB : inPlace ? own : PixelFormat24bppRGB;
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
        if (background)
            for (UINT x = 0; x < width; ++x, in += step)
                out[x] = kova::local::GreyOnBackground(in[0], in[1], in[2], in[3], *background);
        else
            for (UINT x = 0; x < width; ++x, in += step) out[x] = kova::local::Grey(in[2], in[1], in[0]);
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

}  // namespace

// The picture converted for the recognizer: grey, or a 24-bit copy when no
// grey copy could be made. Kept while its rows are read, so that a band that
// fails can be written again in smaller pieces.
class LocalRecognizerBridge::Picture {
public:
    // False with the failure (and why an unreadable picture is).
    bool Open(const std::wstring& imagePath, LocalFailure& failure, Unreadable& unreadable) {
        failure = LocalFailure::NotConverted;
        if (!gdiplus_.ok() || !FindPictureEncoder(L"image/bmp", bmp_)) return false;
        Gdiplus::Bitmap file(imagePath.c_str());
        if (file.GetLastStatus() != Gdiplus::Ok || file.GetWidth() == 0 || file.GetHeight() == 0) {
            failure = LocalFailure::PictureUnreadable;
            unreadable = WhyUnreadable(imagePath, file.GetLastStatus());
            return false;
        }
        // Upright by its orientation tag, so that the lines' boxes are in
        // the pixels a person sees.
        std::unique_ptr<Gdiplus::Bitmap> turnedCopy;
        Gdiplus::Bitmap* upright =
            kova::local::TurnUpright(file, turnedCopy, kova::local::StoredOrientation(imagePath));
        if (!upright) return false;
        Gdiplus::Bitmap& source = *upright;
        width_ = static_cast<INT>(source.GetWidth()), height_ = static_cast<INT>(source.GetHeight());
        grey_ = GreyCopy(source);
        if (!grey_) {
            colour_.reset(source.Clone(0, 0, width_, height_, PixelFormat24bppRGB));
            if (!colour_ || colour_->GetLastStatus() != Gdiplus::Ok) return false;
        }
        pictureWidth_ = width_, pictureHeight_ = height_;
        if (grey_ && !Frame()) return false;
        failure = LocalFailure::None;
        return true;
    }

    int height() const { return height_; }
    // A box the recognizer found, in the picture's own pixels.
    kova::output::LineBox BoxOnPicture(const kova::output::LineBox& box) const {
        return kova::local::BoxOnPicture(box, framing_, pictureWidth_, pictureHeight_);
    }

    // First rows of the pieces of rows [top, bottom), each at most maxRows
    // rows, cut between text lines where the grey copy shows them.
    std::vector<int> Cuts(int top, int bottom, int maxRows) const {
        if (bottom - top <= maxRows) return {top};
        std::vector<int> starts;
        Gdiplus::Rect rows(0, top, width_, bottom - top);
        Gdiplus::BitmapData data{};
        if (grey_ && grey_->LockBits(&rows, Gdiplus::ImageLockModeRead, PixelFormat8bppIndexed, &data) == Gdiplus::Ok) {
            starts = kova::local::BandStarts(static_cast<const uint8_t*>(data.Scan0), data.Stride, width_,
                                             bottom - top, maxRows);
            grey_->UnlockBits(&data);
        } else {
            for (int at = 0; at < bottom - top; at += maxRows) starts.push_back(at);
        }
        for (int& start : starts) start += top;
        return starts;
    }

    // Rows [top, bottom) as a bitmap file at `target`.
    bool Save(int top, int bottom, const std::wstring& target) const {
        Gdiplus::Bitmap* saved = grey_ ? grey_.get() : colour_.get();
        std::unique_ptr<Gdiplus::Bitmap> rows;
        if (top > 0 || bottom < height_) {
            if (grey_)
                rows = GreyRows(*grey_, top, bottom);
            else
                rows.reset(colour_->Clone(0, top, width_, bottom - top, PixelFormat24bppRGB));
            if (!rows || rows->GetLastStatus() != Gdiplus::Ok) return false;
            saved = rows.get();
        }
        if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES && !DeleteFileW(target.c_str()))
            return false;
        return saved->Save(target.c_str(), &bmp_, nullptr) == Gdiplus::Ok;
    }

private:
    // A low picture is read enlarged and with a margin (see picture_frame.h).
    bool Frame() {
        framing_ = kova::local::FramingFor(width_, height_);
        if (framing_.None()) return true;
        Gdiplus::Rect all(0, 0, width_, height_);
        Gdiplus::BitmapData rows{};
        if (grey_->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat8bppIndexed, &rows) != Gdiplus::Ok) return false;
        int width = 0, height = 0;
        const std::vector<uint8_t> framed = kova::local::FramedGrey(static_cast<const uint8_t*>(rows.Scan0), rows.Stride,
                                                                    width_, height_, framing_, width, height);
        grey_->UnlockBits(&rows);
        std::unique_ptr<Gdiplus::Bitmap> copy = NewGreyBitmap(UINT(width), UINT(height));
        Gdiplus::Rect target(0, 0, width, height);
        if (!copy || copy->LockBits(&target, Gdiplus::ImageLockModeWrite, PixelFormat8bppIndexed, &rows) != Gdiplus::Ok)
            return false;
        for (int y = 0; y < height; ++y)
            std::memcpy(static_cast<BYTE*>(rows.Scan0) + INT_PTR(y) * rows.Stride, framed.data() + size_t(y) * width,
                        size_t(width));
        copy->UnlockBits(&rows);
        grey_ = std::move(copy);
        width_ = width, height_ = height;
        return true;
    }

    GdiplusSession gdiplus_;  // first in, last out: the bitmaps go before it ends
    CLSID bmp_{};
    INT width_ = 0, height_ = 0;              // of the copy the recognizer reads
    int pictureWidth_ = 0, pictureHeight_ = 0;  // of the picture itself
    kova::local::Framing framing_;
    std::unique_ptr<Gdiplus::Bitmap> grey_, colour_;
};

// One RecognizeLocally: where its pictures go, and what its bands gave.
struct LocalRecognizerBridge::Reading {
    std::wstring folder;
    unsigned call = 0, pieces = 0;
    bool traditional = false;
    unsigned codePage = 936;
    std::string text;  // the blocks, top first
    std::vector<std::wstring> lineTexts;
    std::vector<kova::output::LineBox> lineBoxes;  // in picture rows
    bool allHaveLines = true;
    LocalFailure firstFailure = LocalFailure::None;
};

bool LocalRecognizerBridge::IsRecognizerInstalled() const {
    DWORD attributes = GetFileAttributesW(RecognizerPath().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void LocalRecognizerBridge::StartAhead() {
    if (IsRecognizerInstalled())
        KeptRecognizer::Shared().StartAhead({RecognizerPath(), RecognizerFolder(), TraditionalChineseUi()});
}

std::wstring LocalRecognizerBridge::PrepareRecognitionPicture(const std::wstring& imagePath) {
    const std::wstring folder = RecognitionFolder();
    if (folder.empty()) {
        failure_ = LocalFailure::NoAnsiFolder;
        return L"";
    }
    Picture picture;
    if (!picture.Open(imagePath, failure_, unreadable_)) return L"";
    if (picture.Cuts(0, picture.height(), kova::local::kMaxBandRows).size() != 1) return L"";
    const std::wstring target = folder + L"\\" + PreparedPictureName(NextCall(), 0);
    if (!picture.Save(0, picture.height(), target)) {
        failure_ = LocalFailure::PictureNotWritten;
        DeletePreparedFiles({target});
        return L"";
    }
    return target;
}

bool LocalRecognizerBridge::RecognizeLocally(const std::wstring& imagePath, std::wstring& text) {
    failure_ = LocalFailure::None;
    lineBoxes_.clear();
    unreadRows_.clear();
    neuralUnavailable_ = false;
    if (!IsRecognizerInstalled()) {
        failure_ = LocalFailure::NotInstalled;
        return false;
    }
    Reading reading;
    reading.folder = RecognitionFolder();
    if (reading.folder.empty()) {
        failure_ = LocalFailure::NoAnsiFolder;
        return false;
    }
    Picture picture;
    if (!picture.Open(imagePath, failure_, unreadable_)) return false;
    reading.call = NextCall();
    reading.traditional = TraditionalChineseUi();
    reading.codePage = kova::recognizer::ResultCodePage(reading.traditional, GetACP());

    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    const std::vector<int> bands = picture.Cuts(0, picture.height(), kova::local::kMaxBandRows);
    bool going = true;
    for (size_t band = 0; band < bands.size() && going; ++band) {
        const int bottom = band + 1 < bands.size() ? bands[band + 1] : picture.height();
        // A band of a tall picture that fails costs only its own rows.
        going = ReadRows(picture, bands[band], bottom, bands.size() > 1, reading);
    }
    SetErrorMode(previousMode);
    if (!going) return false;  // cancelled
    if (reading.text.empty()) {
        failure_ = reading.firstFailure != LocalFailure::None ? reading.firstFailure : LocalFailure::NoText;
        unreadRows_.clear();
        return false;
    }
    failure_ = LocalFailure::None;
    // The recognizer's code page, whatever the code page of this thread.
    text = DecodeResultBlock(reading.text, reading.codePage);
    if (reading.allHaveLines) {
        std::vector<std::wstring> textLines;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find(L"\r\n", start);
            if (end == std::wstring::npos) end = text.size();
            textLines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        lineBoxes_ = kova::output::MatchLineBoxes(textLines, reading.lineTexts, reading.lineBoxes);
        for (kova::output::LineBox& box : lineBoxes_) box = picture.BoxOnPicture(box);
    }
    return true;
}

bool LocalRecognizerBridge::ReadRows(const Picture& picture, int top, int bottom, bool retry, Reading& reading) {
    if (cancel_ && *cancel_) {
        failure_ = LocalFailure::Cancelled;
        return false;
    }
    const std::wstring target = reading.folder + L"\\" + PreparedPictureName(reading.call, reading.pieces++);
    std::string block;
    bool read = picture.Save(top, bottom, target);
    if (!read) failure_ = LocalFailure::PictureNotWritten;
    read = read && RunOnBand(target, reading.traditional, block);
    DeletePreparedFiles({target});
    if (read) {
        reading.text += block;
        // The piece's lines, moved down to where it lies in the picture.
        std::vector<kova::output::BlockLine> lines;
        reading.allHaveLines = reading.allHaveLines && kova::output::ReadLineBlock(bandLines_, lines);
        for (kova::output::BlockLine& line : lines) {
            reading.lineTexts.push_back(DecodeResultBlock(line.text, reading.codePage));
            if (line.box.Known()) line.box.top += top;
            reading.lineBoxes.push_back(line.box);
        }
        return true;
    }
    if (failure_ == LocalFailure::Cancelled) return false;
    if (reading.firstFailure == LocalFailure::None) reading.firstFailure = failure_;
    DebugTrace(L"Rows %d-%d of the picture were not read (failure %d)\n", top, bottom, static_cast<int>(failure_));
    if (retry && bottom - top > 1) {
        // Once more in smaller pieces: a recognizer that ran out of time or
        // memory on the band may read its halves.
        const std::vector<int> cuts = picture.Cuts(top, bottom, (bottom - top + 1) / 2);
        for (size_t i = 0; i < cuts.size(); ++i)
            if (!ReadRows(picture, cuts[i], i + 1 < cuts.size() ? cuts[i + 1] : bottom, false, reading)) return false;
        return true;
    }
    if (!unreadRows_.empty() && unreadRows_.back().bottom == top)
        unreadRows_.back().bottom = bottom;
    else
        unreadRows_.push_back(PictureRows{top, bottom});
    return true;
}

bool LocalRecognizerBridge::RunOnBand(const std::wstring& picture, bool traditional, std::string& block) {
    bandLines_.clear();
    std::string ansiPicture;
    if (!ToAnsi(picture, ansiPicture)) {
        failure_ = LocalFailure::NoAnsiFolder;
        return false;
    }
    kova::recognizer::ResultMessage message;
    const RecognizerProgram program{RecognizerPath(), RecognizerFolder(), traditional};
    switch (KeptRecognizer::Shared().Read(program, ansiPicture, wait_, cancel_, message)) {
    case KeptReading::Read:
        TakeMessage(std::move(message), block);
        return true;
    case KeptReading::Cancelled:
        failure_ = LocalFailure::Cancelled;
        return false;
    case KeptReading::Overran:
        failure_ = LocalFailure::Overran;
        return false;
    case KeptReading::Ended:
        failure_ = LocalFailure::NoText;
        return false;
    case KeptReading::NotStarted:
        failure_ = LocalFailure::NotStarted;
        return false;
    case KeptReading::Busy:
        break;  // another call is reading with it: this one starts a recognizer of its own
    }
    return RunOnce(picture, ansiPicture, traditional, block);
}

bool LocalRecognizerBridge::RunOnce(const std::wstring& picture, const std::string& ansiPicture, bool traditional,
                                    std::string& block) {
    ResultPipe pipe;
    if (!pipe.ok()) {
        failure_ = LocalFailure::NotStarted;
        return false;
    }
    std::wstring command = L"\"" + RecognizerPath() + L"\" \"" + picture + L"\"";
    if (traditional) command += L" /tw";
    command += L" " + pipe.CommandLineSwitch();
    RecognizerProcess recognizer;
    if (!recognizer.Start(command, RecognizerFolder(), {pipe.writeEnd()})) {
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
    if (!pipe.Finish(bytes) || !kova::recognizer::DecodeResultMessage(bytes, message) ||
        message.picture != ansiPicture) {
        failure_ = LocalFailure::NoText;
        return false;
    }
    TakeMessage(std::move(message), block);
    return true;
}

void LocalRecognizerBridge::TakeMessage(kova::recognizer::ResultMessage&& message, std::string& block) {
    block = std::move(message.text);
    block.resize(strnlen(block.data(), block.size()));  // the text ends at a NUL, as on the clipboard
    bandLines_ = std::move(message.lines);
    neuralUnavailable_ = neuralUnavailable_ || (message.flags & kova::recognizer::kResultNeuralUnavailable) != 0;
}

std::wstring LocalRecognizerBridge::DecodeResultBlock(const std::string& block, unsigned codePage) {
    const int length = static_cast<int>(strnlen(block.data(), block.size()));
    if (length == 0) return L"";
    int wide = MultiByteToWideChar(codePage, 0, block.data(), length, nullptr, 0);
    std::wstring text(static_cast<size_t>(wide > 0 ? wide : 0), L'\0');
    if (wide > 0) MultiByteToWideChar(codePage, 0, block.data(), length, text.data(), wide);
    return text;
}
