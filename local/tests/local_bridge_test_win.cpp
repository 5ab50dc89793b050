// The bridge with real processes: the real recognizer on rendered pages, and
// a stand-in recognizer for slow, stalled, late and odd answers.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include "app/app_settings.h"
#include "app/text_table.h"
#include "local/kept_recognizer_win.h"
#include "local/local_recognizer_bridge.h"
#include "output/output_format.h"
#include "test_support.h"

using namespace testing_support;
using Clock = std::chrono::steady_clock;

namespace {

int RecognizersRunning() { return testing_support::ProcessesNamed(L"qnyzy32.dll"); }

std::wstring Sample(const wchar_t* name) { return BinFolder() + L"\\..\\..\\..\\samples\\" + name; }

CLSID Encoder(const wchar_t* mime) {
    UINT count = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    std::string buffer(size, '\0');
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i)
        if (wcscmp(codecs[i].MimeType, mime) == 0) return codecs[i].Clsid;
    return CLSID{};
}

// ---- The clipboard as a user leaves it ----

HGLOBAL Block(const void* bytes, size_t size) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(memory), bytes, size);
    GlobalUnlock(memory);
    return memory;
}

UINT UserFormat() { return RegisterClipboardFormatW(L"KovaOCRTest.UserData"); }
UINT ResultFormat() { return RegisterClipboardFormatW(L"RZOCR_FMT"); }

// A paragraph, a private format of some program, and a copied file.
void CopyUserData() {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const wchar_t text[] = L"用户复制的段落";
    SetClipboardData(CF_UNICODETEXT, Block(text, sizeof text));
    const char data[] = {1, 0, 2, 0, 3};
    SetClipboardData(UserFormat(), Block(data, sizeof data));
    const wchar_t file[] = L"C:\\a.txt\0";
    std::string drop(sizeof(DROPFILES), '\0');
    auto* header = reinterpret_cast<DROPFILES*>(drop.data());
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    drop.append(reinterpret_cast<const char*>(file), sizeof file);
    SetClipboardData(CF_HDROP, Block(drop.data(), drop.size()));
    CloseClipboard();
}

std::string ClipboardBytes(UINT format) {
    std::string bytes;
    if (!OpenClipboard(nullptr)) return "<clipboard not opened>";
    if (HANDLE data = GetClipboardData(format)) {
        bytes.assign(static_cast<const char*>(GlobalLock(data)), GlobalSize(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return bytes;
}

std::wstring ClipboardUnicodeText() {
    std::string bytes = ClipboardBytes(CF_UNICODETEXT);
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), wcsnlen(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2));
}

// The files of a folder tree linked (or copied) into another, but one file.
void LinkTree(const std::wstring& from, const std::wstring& to, const wchar_t* leaveOut) {
    CreateDirectoryW(to.c_str(), nullptr);
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((from + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L".." || _wcsicmp(name.c_str(), leaveOut) == 0) continue;
        const std::wstring source = from + L"\\" + name, target = to + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            LinkTree(source, target, leaveOut);
        else if (!CreateHardLinkW(target.c_str(), source.c_str(), nullptr))
            CopyFileW(source.c_str(), target.c_str(), FALSE);
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
        saved = Environment();
        Environment().userDataFolder = profile.folder();
        // A small coloured picture to recognise.
        picture = profile.path(L"picture.png");
        SavePicture(40, 64, picture);
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    void TearDown() override {
        // The next test's recognizer starts afresh, with its own mode.
        EndKeptRecognizer();
        Environment() = saved;
        SetEnvironmentVariableW(L"KOVA_FAKE_RECOGNIZER", nullptr);
        SetTextTableFile(L"");
        Gdiplus::GdiplusShutdown(token);
    }
    static void SavePicture(int width, int height, const std::wstring& path) {
        Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
        bitmap.SetPixel(3, 4, Gdiplus::Color(255, 200, 40, 90));
        CLSID png = Encoder(L"image/png");
        ASSERT_EQ(bitmap.Save(path.c_str(), &png, nullptr), Gdiplus::Ok);
    }
    // An install folder whose recognizer is the stand-in.
    void UseFakeRecognizer(const wchar_t* mode) {
        EndKeptRecognizer();  // a kept stand-in knows only the mode it started with
        std::wstring install = profile.path(L"install");
        CreateDirectoryW(install.c_str(), nullptr);
        CreateDirectoryW((install + L"\\recognition").c_str(), nullptr);
        CopyFileW((ProgramFolder() + L"\\fake_recognizer.exe").c_str(),
                  (install + L"\\recognition\\QNYZY32.dll").c_str(), FALSE);
        Environment().installFolder = install;
        SetEnvironmentVariableW(L"KOVA_FAKE_RECOGNIZER", mode);
    }
    // Files the bridge prepared and left behind in a folder.
    static int PreparedFilesIn(const std::wstring& folder) {
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((folder + L"\\recog*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE) return 0;
        int n = 0;
        do ++n; while (FindNextFileW(find, &found));
        FindClose(find);
        return n;
    }

    TestProfile profile{L"local_bridge"};
    AppEnvironment saved;
    ULONG_PTR token = 0;
    std::wstring picture;
};

}  // namespace

TEST_F(BridgeTest, RealRecognizerReadsARenderedScreenshot) {
    Environment().installFolder = BinFolder();
    LocalRecognizerBridge bridge;
    ASSERT_TRUE(bridge.IsRecognizerInstalled());
    CopyUserData();
    std::wstring text;
    ASSERT_TRUE(bridge.RecognizeLocally(BinFolder() + L"\\..\\..\\..\\samples\\screenshot.png", text));
    EXPECT_NE(text.find(L"最近打开的图片\r\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"Settings saved at 10:42\r\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"开始识别"), std::wstring::npos);
    EXPECT_EQ(text.substr(text.size() - 2), L"\r\n");
    // Nothing left behind: no prepared picture, no side files, the user's
    // clipboard as it was.
    EXPECT_EQ(PreparedFilesIn(profile.folder()), 0);
    EXPECT_EQ(ClipboardUnicodeText(), L"用户复制的段落");
    EXPECT_FALSE(IsClipboardFormatAvailable(ResultFormat()));
}

TEST_F(BridgeTest, RealRecognizerKeepsALineLongerThanTheResultRing) {
    // About 270 characters on one line: more than the ring has entries.
    std::wstring line;
    for (int i = 10; i < 40; ++i) line += L"kova " + std::to_wstring(i) + L"  ";
    std::wstring longLine = profile.path(L"long line.png");
    {
        Gdiplus::Bitmap bitmap(3600, 70, PixelFormat24bppRGB);
        Gdiplus::Graphics graphics(&bitmap);
        graphics.Clear(Gdiplus::Color(255, 255, 255));
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
        Gdiplus::Font font(L"微软雅黑", 22, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
        Gdiplus::SolidBrush black(Gdiplus::Color(0, 0, 0));
        graphics.DrawString(line.c_str(), INT(line.size()), &font, Gdiplus::PointF(20, 18), &black);
        CLSID png = Encoder(L"image/png");
        ASSERT_EQ(bitmap.Save(longLine.c_str(), &png, nullptr), Gdiplus::Ok);
    }
    // The line-cutting engine's road: an install without the neural engine.
    std::wstring install = profile.path(L"install");
    CreateDirectoryW(install.c_str(), nullptr);
    LinkTree(BinFolder() + L"\\recognition", install + L"\\recognition", L"kovaneural.dll");
    Environment().installFolder = install;
    LocalRecognizerBridge bridge;
    // The reading takes several seconds; the recognizer's progress keeps the
    // bridge waiting although no three seconds may pass without a sign.
    bridge.SetWaitLimits({60000, 3000});
    std::wstring text;
    ASSERT_TRUE(bridge.RecognizeLocally(longLine, text));
    int words = 0;  // "kova", sometimes read "Kova"
    for (size_t at = text.find(L"ova "); at != std::wstring::npos; at = text.find(L"ova ", at + 1)) ++words;
    EXPECT_GE(words, 27) << std::string(text.begin(), text.end());
    EXPECT_NE(text.find(L"39"), std::wstring::npos);  // the end of the line too
}

TEST_F(BridgeTest, RealRecognizerInAnInstallFolderOutsideTheAnsiCodePage) {
    // The recognizer finds its engines and data by ANSI paths.
    std::wstring install = profile.path(L"โปรแกรม");
    ASSERT_TRUE(CreateDirectoryW(install.c_str(), nullptr));
    LinkTree(BinFolder() + L"\\recognition", install + L"\\recognition", L"");
    Environment().installFolder = install;
    LocalRecognizerBridge bridge;
    std::wstring text;
    ASSERT_TRUE(bridge.RecognizeLocally(BinFolder() + L"\\..\\..\\..\\samples\\screenshot.png", text));
    EXPECT_NE(text.find(L"Settings saved at 10:42\r\n"), std::wstring::npos);
}

TEST_F(BridgeTest, PreparedPictureIsAnEightBitGreyBitmap) {
    LocalRecognizerBridge bridge;
    std::wstring prepared = bridge.PrepareRecognitionPicture(picture);
    ASSERT_EQ(prepared.substr(0, profile.folder().size() + 6), profile.folder() + L"\\recog");
    std::string bytes = ReadFileBytes(prepared);
    ASSERT_GT(bytes.size(), 54u + 1024);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<uint8_t>(bytes[28]), 8);  // bits per pixel
    // (200, 40, 90) → 0.299·200 + 0.587·40 + 0.114·90 = 93.54 → 93.
    uint32_t offset = 0;
    memcpy(&offset, &bytes[10], 4);
    const size_t stride = 40;  // 40 pixels, already a multiple of 4
    const size_t row = 64 - 1 - 4;  // bottom-up rows
    EXPECT_EQ(static_cast<uint8_t>(bytes[offset + row * stride + 3]), 93);
    // The untouched pixels are transparent: laid on white, as the one
    // opaque pixel is dark.
    EXPECT_EQ(static_cast<uint8_t>(bytes[offset + row * stride + 4]), 255);
    // Every preparation has its own name, so two calls never share a picture.
    std::wstring second = bridge.PrepareRecognitionPicture(picture);
    EXPECT_NE(second, prepared);
    EXPECT_TRUE(FileExists(prepared));
    // An unreadable picture gives no path.
    EXPECT_EQ(bridge.PrepareRecognitionPicture(profile.path(L"missing.png")), L"");
    EXPECT_EQ(bridge.lastFailure(), LocalFailure::PictureUnreadable);
}

// Each pixel's grey is 0.299·R + 0.587·G + 0.114·B truncated, exactly, read
// from a 32-bit PNG, a 24-bit BMP and an 8-bit palette BMP alike (greys such
// as (1, 1, 1) once came out one darker).
TEST_F(BridgeTest, GreyOfEveryPixelIsExactWhateverThePictureFormat) {
    struct Pixel {
        BYTE r, g, b, grey;
    } pixels[] = {{200, 40, 90, 93}, {1, 1, 1, 1},    {8, 8, 8, 8}, {255, 255, 255, 255},
                  {0, 0, 255, 29},   {255, 0, 0, 76}, {0, 0, 0, 0}};
    const int width = int(std::size(pixels)), height = 64;  // high enough to be read as it is
    struct Format {
        Gdiplus::PixelFormat format;
        const wchar_t* mime;
        const wchar_t* name;
    } formats[] = {{PixelFormat32bppARGB, L"image/png", L"argb.png"},
                   {PixelFormat24bppRGB, L"image/bmp", L"rgb.bmp"},
                   {PixelFormat8bppIndexed, L"image/bmp", L"palette.bmp"}};
    for (const Format& f : formats) {
        SCOPED_TRACE(testing::Message() << f.format);
        const std::wstring path = profile.path(f.name);
        {
            Gdiplus::Bitmap bitmap(width, height, f.format);
            if (f.format == PixelFormat8bppIndexed) {
                std::vector<BYTE> bytes(sizeof(Gdiplus::ColorPalette) + 255 * sizeof(Gdiplus::ARGB));
                auto* palette = reinterpret_cast<Gdiplus::ColorPalette*>(bytes.data());
                palette->Flags = 0;
                palette->Count = 256;
                for (UINT i = 0; i < 256; ++i)
                    palette->Entries[i] = i < UINT(width) ? Gdiplus::Color::MakeARGB(255, pixels[i].r, pixels[i].g, pixels[i].b)
                                                          : Gdiplus::Color::MakeARGB(255, 0, 0, 0);
                ASSERT_EQ(bitmap.SetPalette(palette), Gdiplus::Ok);
                Gdiplus::Rect all(0, 0, width, height);
                Gdiplus::BitmapData rows{};
                ASSERT_EQ(bitmap.LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat8bppIndexed, &rows), Gdiplus::Ok);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) static_cast<BYTE*>(rows.Scan0)[y * rows.Stride + x] = BYTE(x);
                bitmap.UnlockBits(&rows);
            } else {
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        bitmap.SetPixel(x, y, Gdiplus::Color(255, pixels[x].r, pixels[x].g, pixels[x].b));
            }
            CLSID encoder = Encoder(f.mime);
            ASSERT_EQ(bitmap.Save(path.c_str(), &encoder, nullptr), Gdiplus::Ok);
        }
        ASSERT_EQ(Gdiplus::Bitmap(path.c_str()).GetPixelFormat(), f.format);  // the road under test
        LocalRecognizerBridge bridge;
        std::string bytes = ReadFileBytes(bridge.PrepareRecognitionPicture(path));
        ASSERT_GT(bytes.size(), 54u + 1024);
        ASSERT_EQ(static_cast<uint8_t>(bytes[28]), 8);
        uint32_t offset = 0;
        memcpy(&offset, &bytes[10], 4);
        const size_t stride = (size_t(width) + 3) / 4 * 4;
        ASSERT_GE(bytes.size(), offset + stride * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(static_cast<uint8_t>(bytes[offset + size_t(height - 1 - y) * stride + size_t(x)]), pixels[x].grey)
                    << x << "," << y;
    }
}

TEST_F(BridgeTest, BlocksFromTheRecognizer) {
    struct Case { const wchar_t* mode; bool result; std::wstring text; LocalFailure failure; };
    const Case cases[] = {
        {L"nul", false, L"untouched", LocalFailure::NoText},          // a block starting with NUL is no result
        {L"silent", false, L"untouched", LocalFailure::NoText},       // no block at all
        {L"foreign:别人的", false, L"untouched", LocalFailure::NoText},  // a block for another picture
        // Anyone can put a block naming this picture on the clipboard: only
        // what comes through the recognizer's own pipe counts.
        {L"forge:伪造的结果", false, L"untouched", LocalFailure::NoText},
        {L"中文 OK\r\n", true, L"中文 OK\r\n", LocalFailure::None},      // code page 936 → UTF-16
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.failure));
        UseFakeRecognizer(c.mode);
        LocalRecognizerBridge bridge;
        std::wstring text = L"untouched";
        EXPECT_EQ(bridge.RecognizeLocally(picture, text), c.result);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(bridge.lastFailure(), c.failure);
    }
}

TEST_F(BridgeTest, ResultIsCodePage936WhateverTheThreadsCodePage) {
    // A Western thread locale (code page 1252) must not garble the Chinese text.
    UseFakeRecognizer(L"识别结果");
    const LCID previous = GetThreadLocale();
    ASSERT_TRUE(SetThreadLocale(MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT)));
    LocalRecognizerBridge bridge;
    std::wstring text;
    bool ok = bridge.RecognizeLocally(picture, text);
    SetThreadLocale(previous);
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, L"识别结果");
    // The text ends at the first NUL.
    EXPECT_EQ(LocalRecognizerBridge::DecodeResultBlock(std::string("\xD6\xD0\r\n\0tail", 8)), L"中\r\n");
    // Traditional Chinese read on a Big5 system comes in Big5.
    EXPECT_EQ(LocalRecognizerBridge::DecodeResultBlock("\xA4\xA4\xA4\xE5", 950), L"中文");
}

TEST_F(BridgeTest, MissingRecognizerFailsQuietly) {
    Environment().installFolder = profile.path(L"nowhere");
    LocalRecognizerBridge bridge;
    EXPECT_FALSE(bridge.IsRecognizerInstalled());
    std::wstring text = L"untouched";
    EXPECT_FALSE(bridge.RecognizeLocally(picture, text));
    EXPECT_EQ(text, L"untouched");
    EXPECT_EQ(bridge.lastFailure(), LocalFailure::NotInstalled);
}

// ---- Waiting for the recognizer ----

TEST_F(BridgeTest, WorkingRecognizerIsWaitedForPastFiveSeconds) {
    UseFakeRecognizer(L"work:6500:慢慢来");
    LocalRecognizerBridge bridge;
    std::wstring text;
    EXPECT_TRUE(bridge.RecognizeLocally(picture, text));
    EXPECT_EQ(text, L"慢慢来");
}

TEST_F(BridgeTest, RecognizerThatStallsOrOverrunsIsEndedBeforeTheBridgeReturns) {
    struct Case { const wchar_t* mode; RecognizerWait limits; int atMostMs; };
    const Case cases[] = {
        {L"sleep", {60000, 1500}, 4000},           // no sign of work
        {L"work:20000:too late", {2000, 1500}, 4500},  // works, but longer than the limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.mode, c.mode + wcslen(c.mode)));
        UseFakeRecognizer(c.mode);
        LocalRecognizerBridge bridge;
        bridge.SetWaitLimits(c.limits);
        std::wstring text = L"untouched";
        const auto start = Clock::now();
        EXPECT_FALSE(bridge.RecognizeLocally(picture, text));
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_LT(waited, c.atMostMs);
        EXPECT_EQ(text, L"untouched");
        EXPECT_EQ(bridge.lastFailure(), LocalFailure::Overran);
        // Gone already, not when the request ends.
        EXPECT_EQ(RecognizersRunning(), 0);
    }
}

TEST_F(BridgeTest, CancelEndsTheWaitAndTheRecognizerAtOnce) {
    // A recognizer that would be waited for a minute; the caller goes away.
    UseFakeRecognizer(L"sleep");
    LocalRecognizerBridge bridge;
    bridge.SetWaitLimits({60000, 60000});
    std::atomic<bool> cancel{false};
    bridge.SetCancelFlag(&cancel);
    std::thread caller([&] {
        for (int i = 0; i < 100 && RecognizersRunning() == 0; ++i) Sleep(50);
        Sleep(300);
        cancel = true;
    });
    std::wstring text = L"untouched";
    const auto start = Clock::now();
    EXPECT_FALSE(bridge.RecognizeLocally(picture, text));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    caller.join();
    EXPECT_LT(waited, 3000);
    EXPECT_EQ(bridge.lastFailure(), LocalFailure::Cancelled);
    EXPECT_EQ(text, L"untouched");
    EXPECT_EQ(RecognizersRunning(), 0);
    EXPECT_EQ(PreparedFilesIn(profile.folder()), 0);

    // Already cancelled: no recognizer is started at all.
    EXPECT_FALSE(bridge.RecognizeLocally(picture, text));
    EXPECT_EQ(bridge.lastFailure(), LocalFailure::Cancelled);
    EXPECT_EQ(RecognizersRunning(), 0);
}

TEST_F(BridgeTest, LateBlockNeverBecomesTheNextPicturesText) {
    // Picture A's recognizer is given up; its answer for A arrives only
    // afterwards, through A's pipe and on the clipboard the way a recognizer
    // without a pipe answers. Picture B's recognizer ends without text: B
    // must not get A's.
    UseFakeRecognizer(L"sleep");
    const std::wstring note = profile.path(L"channel.txt");
    SetEnvironmentVariableW(L"KOVA_FAKE_CHANNEL_NOTE", note.c_str());
    HANDLE lateEnd = nullptr;  // A's end of its pipe, kept past A's recognizer
    std::string pictureOfA;
    std::thread a([this] {
        LocalRecognizerBridge bridge;
        bridge.SetWaitLimits({60000, 1500});
        std::wstring text;
        EXPECT_FALSE(bridge.RecognizeLocally(picture, text));
    });
    auto noted = [&] {
        const std::string bytes = ReadFileBytes(note);
        return std::count(bytes.begin(), bytes.end(), '\n') == 3;
    };
    for (int i = 0; i < 400 && !noted(); ++i) Sleep(25);
    DWORD pid = 0;
    unsigned long long handle = 0;
    {
        std::istringstream noted(ReadFileBytes(note));
        noted >> pid >> std::hex >> handle;
        noted.ignore();
        std::getline(noted, pictureOfA);
    }
    if (HANDLE recognizer = OpenProcess(PROCESS_DUP_HANDLE, FALSE, pid)) {
        DuplicateHandle(recognizer, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle)), GetCurrentProcess(),
                        &lateEnd, 0, FALSE, DUPLICATE_SAME_ACCESS);
        CloseHandle(recognizer);
    }
    a.join();
    SetEnvironmentVariableW(L"KOVA_FAKE_CHANNEL_NOTE", nullptr);
    ASSERT_TRUE(lateEnd) << "A's pipe was not kept (" << pid << ", " << handle << ")";
    ASSERT_FALSE(pictureOfA.empty());
    EXPECT_EQ(RecognizersRunning(), 0);

    // A's answer, late: into its pipe (which may be closed), and on the clipboard.
    const std::string block = "text of A";
    std::string message = "KOVA-RESULT 1\n";
    for (const std::string& field : {block, pictureOfA}) message += std::to_string(field.size()) + "\n" + field;
    message += "0\n";
    DWORD written = 0;
    WriteFile(lateEnd, message.data(), DWORD(message.size()), &written, nullptr);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(ResultFormat(), Block(block.c_str(), block.size() + 1));
    SetClipboardData(RegisterClipboardFormatW(L"KovaOCR.RecognizedPicture"),
                     Block(pictureOfA.c_str(), pictureOfA.size() + 1));
    CloseClipboard();

    EndKeptRecognizer();
    SetEnvironmentVariableW(L"KOVA_FAKE_RECOGNIZER", L"silent");
    {
        LocalRecognizerBridge bridge;
        std::wstring text = L"untouched";
        EXPECT_FALSE(bridge.RecognizeLocally(picture, text));
        EXPECT_EQ(text, L"untouched");
    }
    CloseHandle(lateEnd);
}

TEST_F(BridgeTest, AnotherProgramsRecognizerIsLeftAlone) {
    // A recognizer another kovaOCR (or the console front end) started.
    UseFakeRecognizer(L"sleep");
    std::wstring command = L"\"" + Environment().installFolder + L"\\recognition\\QNYZY32.dll\" \"other.bmp\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION other{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &other));
    CloseHandle(other.hThread);
    SetEnvironmentVariableW(L"KOVA_FAKE_RECOGNIZER", L"fresh");
    {
        LocalRecognizerBridge bridge;
        std::wstring text;
        EXPECT_TRUE(bridge.RecognizeLocally(picture, text));
        EXPECT_EQ(text, L"fresh");
    }
    EXPECT_EQ(WaitForSingleObject(other.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    TerminateProcess(other.hProcess, 0);
    WaitForSingleObject(other.hProcess, 5000);
    CloseHandle(other.hProcess);
}

// ---- The recognizer kept for picture after picture ----

// Ends every process of this name, as a crash would.
void KillProcessesNamed(const wchar_t* exeName) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, exeName) != 0) continue;
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID)) {
            TerminateProcess(process, 3);
            WaitForSingleObject(process, 5000);
            CloseHandle(process);
        }
    }
    CloseHandle(snapshot);
}

TEST_F(BridgeTest, KeptRecognizerStartedAheadReadsABatchWithOneProcessAndReplacesOneThatDied) {
    Environment().installFolder = BinFolder();
    KeptRecognizer& kept = KeptRecognizer::Shared();
    const unsigned before = kept.starts();
    // Started ahead of the first picture (the user is still choosing it).
    LocalRecognizerBridge().StartAhead();
    EXPECT_EQ(kept.starts(), before + 1);
    EXPECT_EQ(RecognizersRunning(), 1);
    const struct {
        const wchar_t* picture;
        const wchar_t* line;
        bool killBefore;  // the recognizer dies between two pictures
    } batch[] = {{L"screenshot.png", L"最近打开的图片\r\n", false},
                 {L"page.png", L"本地识别说明\r\n", false},
                 {L"screenshot.png", L"Settings saved at 10:42\r\n", false},
                 {L"page.png", L"本地识别说明\r\n", true}};
    for (size_t i = 0; i < std::size(batch); ++i) {
        SCOPED_TRACE(i);
        if (batch[i].killBefore) KillProcessesNamed(L"qnyzy32.dll");
        LocalRecognizerBridge bridge;  // one per picture, as the runner makes them
        std::wstring text;
        ASSERT_TRUE(bridge.RecognizeLocally(Sample(batch[i].picture), text)) << int(bridge.lastFailure());
        EXPECT_NE(text.find(batch[i].line), std::wstring::npos) << kova::output::ToUtf8(text);
        EXPECT_EQ(RecognizersRunning(), 1);
        EXPECT_EQ(kept.starts(), before + (i < 3 ? 1 : 2));
    }
    EXPECT_EQ(PreparedFilesIn(profile.folder()), 0);
    // Asked to end, it closes its engines (the runtime's worker threads
    // among them) and ends by itself, without hanging.
    EXPECT_TRUE(kept.End()) << "the recognizer did not end within 2 s of being asked";
    EXPECT_EQ(RecognizersRunning(), 0);
}

TEST_F(BridgeTest, RecognizerThatDiesOnAPictureIsReplacedAndThePictureStillRead) {
    UseFakeRecognizer(L"work:2000:读完了");
    const unsigned before = KeptRecognizer::Shared().starts();
    std::thread crash([] {
        for (int i = 0; i < 200 && RecognizersRunning() == 0; ++i) Sleep(25);
        Sleep(300);
        KillProcessesNamed(L"qnyzy32.dll");
    });
    LocalRecognizerBridge bridge;
    std::wstring text;
    const bool read = bridge.RecognizeLocally(picture, text);
    crash.join();
    EXPECT_TRUE(read) << int(bridge.lastFailure());
    EXPECT_EQ(text, L"读完了");
    EXPECT_EQ(KeptRecognizer::Shared().starts(), before + 2);
}

TEST_F(BridgeTest, KeptRecognizerEndsWhenIdleAndWithTheProgram) {
    UseFakeRecognizer(L"quick");
    KeptRecognizer::Shared().SetIdleLimit(1000);
    {
        LocalRecognizerBridge bridge;
        std::wstring text;
        ASSERT_TRUE(bridge.RecognizeLocally(picture, text));
        EXPECT_EQ(RecognizersRunning(), 1);
    }
    bool ended = false;
    for (int i = 0; i < 60 && !ended; ++i, Sleep(100)) ended = RecognizersRunning() == 0;
    KeptRecognizer::Shared().SetIdleLimit(60000);
    EXPECT_TRUE(ended) << "still running 6 s after its last picture, with an idle limit of 1 s";

    // A program that read a picture and ended takes its recognizer with it:
    // this test program again, reading one picture (the case below).
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) +
                           L"\" --gtest_also_run_disabled_tests --gtest_filter=BridgeTest.DISABLED_ReadOnePictureAndEnd";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child));
    CloseHandle(child.hThread);
    ASSERT_EQ(WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    EXPECT_EQ(code, 0u) << "the child did not read its picture";
    const ULONGLONG end = GetTickCount64();
    while (RecognizersRunning() > 0 && GetTickCount64() - end < 2000) Sleep(50);
    EXPECT_EQ(RecognizersRunning(), 0) << "the recognizer outlived its program by 2 s";
}

// Run by the case above in a program of its own: reads one picture with the
// stand-in and ends, its kept recognizer still running.
TEST_F(BridgeTest, DISABLED_ReadOnePictureAndEnd) {
    UseFakeRecognizer(L"quick");
    LocalRecognizerBridge bridge;
    std::wstring text;
    ASSERT_TRUE(bridge.RecognizeLocally(picture, text)) << int(bridge.lastFailure());
    ASSERT_EQ(RecognizersRunning(), 1);
    std::fflush(stdout);
    ExitProcess(0);  // at once, as a program that ends without tidying up
}

// ---- The user's clipboard ----

TEST_F(BridgeTest, UsersClipboardIsThereAfterwards) {
    UseFakeRecognizer(L"recognised");
    CopyUserData();
    const std::string hdrop = ClipboardBytes(CF_HDROP);
    const DWORD written = GetClipboardSequenceNumber();
    LocalRecognizerBridge bridge;
    std::wstring text;
    ASSERT_TRUE(bridge.RecognizeLocally(picture, text));
    EXPECT_EQ(text, L"recognised");
    EXPECT_EQ(GetClipboardSequenceNumber(), written) << "something was written to the user's clipboard";
    EXPECT_EQ(ClipboardUnicodeText(), L"用户复制的段落");
    EXPECT_EQ(ClipboardBytes(UserFormat()), std::string("\1\0\2\0\3", 5));
    EXPECT_EQ(ClipboardBytes(CF_HDROP), hdrop);
    EXPECT_FALSE(IsClipboardFormatAvailable(ResultFormat()));
}

TEST_F(BridgeTest, WhatTheUserCopiesMeanwhileIsKept) {
    // The user copies in another program while the recognizer runs: the
    // copy stays, and the result is still read.
    UseFakeRecognizer(L"usercopy");
    CopyUserData();
    LocalRecognizerBridge bridge;
    std::wstring text;
    EXPECT_TRUE(bridge.RecognizeLocally(picture, text));
    EXPECT_EQ(text, L"read meanwhile");
    EXPECT_EQ(ClipboardBytes(CF_TEXT).substr(0, 3), "new");
    EXPECT_FALSE(IsClipboardFormatAvailable(UserFormat()));
}

TEST_F(BridgeTest, ClipboardHeldByAnotherProgramThroughoutDoesNotMatter) {
    UseFakeRecognizer(L"read anyway");
    // A clipboard manager holds the clipboard (with a window of its own, as
    // such programs do) until the recognition is over.
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE over = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND holding = nullptr;
    std::thread holder([opened, over, &holding] {
        HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        if (window && OpenClipboard(window)) {
            holding = window;
            SetEvent(opened);
            WaitForSingleObject(over, 60000);
            CloseClipboard();
        }
        SetEvent(opened);
        if (window) DestroyWindow(window);
    });
    WaitForSingleObject(opened, 5000);
    LocalRecognizerBridge bridge;
    std::wstring text;
    const bool ok = bridge.RecognizeLocally(picture, text);
    // Still held when the recognition was over.
    EXPECT_TRUE(holding);
    EXPECT_EQ(GetOpenClipboardWindow(), holding);
    SetEvent(over);
    holder.join();
    CloseHandle(opened);
    CloseHandle(over);
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, L"read anyway");
}

// ---- Paths, language and size ----

TEST_F(BridgeTest, ProfileFolderOutsideTheAnsiCodePage) {
    // Thai and Devanagari have no form in code page 936; the recognizer
    // takes an ANSI path, so the bridge must find it one.
    std::wstring folder = profile.path(L"ผู้ใช้ उपयोगकर्ता");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    Environment().userDataFolder = folder;
    std::wstring strangePicture = folder + L"\\รูปภาพ.png";
    SavePicture(40, 20, strangePicture);
    UseFakeRecognizer(L"exists");
    LocalRecognizerBridge bridge;
    std::wstring text;
    EXPECT_TRUE(bridge.RecognizeLocally(strangePicture, text));
    EXPECT_EQ(text, L"yes");
    EXPECT_EQ(PreparedFilesIn(folder), 0);
}

TEST_F(BridgeTest, TraditionalChineseUiIsPassedOn) {
    struct Case { const wchar_t* table; const wchar_t* argument; };
    const Case cases[] = {{L"C:\\kova\\language\\tw.dat", L"/tw"}, {L"C:\\kova\\language\\cn.dat", L"-"}};
    UseFakeRecognizer(L"arguments");
    for (const Case& c : cases) {
        SetTextTableFile(c.table);
        LocalRecognizerBridge bridge;
        std::wstring text;
        EXPECT_TRUE(bridge.RecognizeLocally(picture, text));
        EXPECT_EQ(text, c.argument);
    }
}

TEST_F(BridgeTest, LowPictureIsReadEnlargedWithAMargin) {
    // 20 rows: three times as large, and 16 pixels of margin on every side.
    const std::wstring low = profile.path(L"low.png");
    SavePicture(40, 20, low);
    UseFakeRecognizer(L"size");
    LocalRecognizerBridge bridge;
    std::wstring text;
    ASSERT_TRUE(bridge.RecognizeLocally(low, text));
    EXPECT_EQ(text, L"152x92\r\n");
}

TEST_F(BridgeTest, PictureTallerThanTheReadersTakeIsReadInBands) {
    std::wstring tall = profile.path(L"tall.png");
    SavePicture(30, 40000, tall);
    UseFakeRecognizer(L"size");
    LocalRecognizerBridge bridge;
    std::wstring text;
    ASSERT_TRUE(bridge.RecognizeLocally(tall, text));
    // One "30xH\r\n" per band, top first, every band within the readers' limit.
    int total = 0, bands = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(L"\r\n", at);
        ASSERT_NE(end, std::wstring::npos);
        std::wstring band = text.substr(at, end - at);
        ASSERT_EQ(band.substr(0, 3), L"30x") << "band " << bands;
        int height = _wtoi(band.c_str() + 3);
        EXPECT_GT(height, 0);
        EXPECT_LE(height, 32767);
        total += height, ++bands, at = end + 2;
    }
    EXPECT_GE(bands, 2);
    EXPECT_EQ(total, 40000);
}

TEST_F(BridgeTest, RealRecognizerGivesTheBoxOfEachLine) {
    Environment().installFolder = BinFolder();
    LocalRecognizerBridge bridge;
    CopyUserData();
    const std::wstring screenshot = BinFolder() + L"\\..\\..\\..\\samples\\screenshot.png";
    std::wstring text;
    ASSERT_TRUE(bridge.RecognizeLocally(screenshot, text));
    std::vector<std::wstring> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    ASSERT_EQ(bridge.lineBoxes().size(), lines.size());
    Gdiplus::Bitmap picture(screenshot.c_str());
    const int width = int(picture.GetWidth()), height = int(picture.GetHeight());
    int boxed = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const kova::output::LineBox& box = bridge.lineBoxes()[i];
        if (!box.Known()) continue;
        ++boxed;
        SCOPED_TRACE(testing::Message() << "line " << i);
        EXPECT_GE(box.left, 0);
        EXPECT_GE(box.top, 0);
        EXPECT_LE(box.left + box.width, width);
        EXPECT_LE(box.top + box.height, height);
        // A line of text is wider than tall, and not taller than a tenth of the page.
        EXPECT_LT(box.height, height / 10);
        if (lines[i].size() > 3) {
            EXPECT_GT(box.width, box.height);
        }
    }
    // Every line with text has its box.
    size_t withText = 0;
    for (const std::wstring& l : lines) withText += l.find_first_not_of(L' ') != std::wstring::npos;
    EXPECT_EQ(size_t(boxed), withText);
    // Two different lines of the screenshot have different places.
    size_t recent = 0, saved = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == L"最近打开的图片") recent = i;
        if (lines[i] == L"Settings saved at 10:42") saved = i;
    }
    ASSERT_TRUE(bridge.lineBoxes()[recent].Known() && bridge.lineBoxes()[saved].Known());
    EXPECT_NE(bridge.lineBoxes()[recent].top, bridge.lineBoxes()[saved].top);
    EXPECT_NE(recent, saved);
}

// A band of a tall picture that the recognizer fails on costs only its own
// rows: the other bands' text is kept, the band is read once more in halves,
// and what still fails is named by its rows.
TEST_F(BridgeTest, FailedBandIsReadAgainInHalvesAndOnlyItsRowsAreLost) {
    // 30 × 40000 white rows, cut into bands at 16000 and 32000; a black
    // pixel on `darkRow` (-1: none), which the stand-in cannot read.
    auto tallPicture = [&](const wchar_t* name, int darkRow) {
        Gdiplus::Bitmap bitmap(30, 40000, PixelFormat24bppRGB);
        Gdiplus::Graphics(&bitmap).Clear(Gdiplus::Color(255, 255, 255, 255));
        if (darkRow >= 0) bitmap.SetPixel(5, darkRow, Gdiplus::Color(255, 0, 0, 0));
        const std::wstring path = profile.path(name);
        const CLSID png = Encoder(L"image/png");
        EXPECT_EQ(bitmap.Save(path.c_str(), &png, nullptr), Gdiplus::Ok);
        return path;
    };
    struct Case {
        const char* what;
        int darkRow;
        const wchar_t* mode;
        const wchar_t* text;  // "" when nothing is read
        std::vector<std::pair<int, int>> unread;
    } cases[] = {
        {"bands too tall for the recognizer, their halves are not", -1, L"size:12000",
         L"30x8000\r\n30x8000\r\n30x8000\r\n30x8000\r\n30x8000\r\n", {}},
        {"the middle band and then one of its halves fail", 20000, L"size:40000",
         L"30x16000\r\n30x8000\r\n30x8000\r\n", {{16000, 24000}}},
        {"every band fails", -1, L"size:100", L"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring tall = tallPicture(L"tall.png", c.darkRow);
        UseFakeRecognizer(c.mode);
        LocalRecognizerBridge bridge;
        std::wstring text = L"untouched";
        const bool read = bridge.RecognizeLocally(tall, text);
        EXPECT_EQ(read, *c.text != 0);
        EXPECT_EQ(text, *c.text ? c.text : L"untouched");
        EXPECT_EQ(bridge.lastFailure(), read ? LocalFailure::None : LocalFailure::NoText);
        std::vector<std::pair<int, int>> unread;
        for (const PictureRows& rows : bridge.unreadRows()) unread.emplace_back(rows.top, rows.bottom);
        EXPECT_EQ(unread, c.unread);
        EXPECT_EQ(PreparedFilesIn(profile.folder()), 0);
    }
}

namespace {

std::wstring Fixture(const wchar_t* name) { return ProgramFolder() + L"\\picture-fixtures\\" + name; }

}  // namespace

// The screenshot stored turned or mirrored with the TIFF orientation tag
// that says how to show it (made by ImageMagick): read as the upright
// screenshot is, the same text with the same line boxes, in the pixels of
// the upright picture.
TEST_F(BridgeTest, RealRecognizerReadsAPictureUprightByItsOrientationTag) {
    Environment().installFolder = BinFolder();
    std::wstring uprightText;
    std::vector<kova::output::LineBox> uprightBoxes;
    {
        LocalRecognizerBridge bridge;
        ASSERT_TRUE(bridge.RecognizeLocally(Sample(L"screenshot.png"), uprightText));
        uprightBoxes = bridge.lineBoxes();
    }
    const size_t errors = CharacterErrors(Utf8ToWide(ReadFileBytes(Sample(L"screenshot.txt"))), uprightText);
    EXPECT_LE(errors, 0u) << "upright screenshot";
    for (const wchar_t* turned : {L"turned_3.tif", L"turned_5.tif", L"turned_6.tif", L"turned_8.tif"}) {
        SCOPED_TRACE(kova::output::ToUtf8(turned));
        LocalRecognizerBridge bridge;
        std::wstring text;
        ASSERT_TRUE(bridge.RecognizeLocally(Fixture(turned), text)) << int(bridge.lastFailure());
        EXPECT_EQ(text, uprightText);
        ASSERT_EQ(bridge.lineBoxes().size(), uprightBoxes.size());
        for (size_t i = 0; i < uprightBoxes.size(); ++i) {
            const kova::output::LineBox &box = bridge.lineBoxes()[i], &upright = uprightBoxes[i];
            EXPECT_TRUE(box.left == upright.left && box.top == upright.top && box.width == upright.width &&
                        box.height == upright.height)
                << "line " << i << ": " << box.left << "," << box.top << " " << box.width << "x" << box.height;
        }
    }
    // A phone's photo: a JPEG stored turned, its EXIF block saying how to
    // show it (the system's picture library under Wine does not tell).
    // Compressed, it may read a little differently from the PNG: the truth
    // decides, at today's error counts, and the first line lies where the
    // upright one does.
    const struct {
        const wchar_t* picture;
        size_t errors;  // today's
    } photos[] = {{L"turned_3.jpg", 0}, {L"turned_6.jpg", 0}, {L"turned_8.jpg", 0}};
    for (const auto& photo : photos) {
        SCOPED_TRACE(kova::output::ToUtf8(photo.picture));
        LocalRecognizerBridge bridge;
        std::wstring text;
        ASSERT_TRUE(bridge.RecognizeLocally(Fixture(photo.picture), text)) << int(bridge.lastFailure());
        EXPECT_LE(CharacterErrors(Utf8ToWide(ReadFileBytes(Sample(L"screenshot.txt"))), text), photo.errors)
            << kova::output::ToUtf8(text);
        ASSERT_FALSE(bridge.lineBoxes().empty());
        const kova::output::LineBox &box = bridge.lineBoxes()[0], &upright = uprightBoxes[0];
        EXPECT_NEAR(box.left, upright.left, 3);
        EXPECT_NEAR(box.top, upright.top, 3);
        EXPECT_NEAR(box.width, upright.width, 6);
        EXPECT_NEAR(box.height, upright.height, 6);
    }
}

// The page's ink on a transparent background, as a logo or a picture copied
// from a browser comes: black ink (its transparent pixels stored black),
// white ink (stored white), and black ink in a GIF with a transparent
// palette entry. Each is read on the background its ink stands out from,
// with no more errors than the page itself has today.
TEST_F(BridgeTest, RealRecognizerReadsTextOnATransparentBackground) {
    Environment().installFolder = BinFolder();
    const std::wstring truth = Utf8ToWide(ReadFileBytes(Sample(L"page.txt")));
    ASSERT_FALSE(truth.empty());
    const struct {
        const wchar_t* picture;
        size_t errors;  // today's
    } cases[] = {{L"black_text.png", 1}, {L"white_text.png", 3}, {L"black_text.gif", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(kova::output::ToUtf8(c.picture));
        LocalRecognizerBridge bridge;
        std::wstring text;
        ASSERT_TRUE(bridge.RecognizeLocally(Fixture(c.picture), text)) << int(bridge.lastFailure());
        const size_t errors = CharacterErrors(truth, text);
        EXPECT_LE(errors, c.errors) << "read:\n" << kova::output::ToUtf8(text);
        if (errors < c.errors) std::printf("%ls: %zu errors, fewer than its bound\n", c.picture, errors);
    }
}
