// The bridge with real processes: the real recognizer on a rendered page, and
// a stand-in recognizer for time-outs and odd blocks.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
#include <tlhelp32.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/app_settings.h"
#include "local/local_recognizer_bridge.h"
#include "test_support.h"

using namespace testing_support;

namespace {

bool RecognizerRunning() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        found |= _wcsicmp(entry.szExeFile, L"qnyzy32.dll") == 0;
    CloseHandle(snapshot);
    return found;
}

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

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
        saved = Environment();
        Environment().userDataFolder = profile.folder();
        // A small coloured picture to recognise.
        picture = profile.path(L"picture.png");
        Gdiplus::Bitmap bitmap(40, 20, PixelFormat32bppARGB);
        bitmap.SetPixel(3, 4, Gdiplus::Color(255, 200, 40, 90));
        CLSID png = Encoder(L"image/png");
        ASSERT_EQ(bitmap.Save(picture.c_str(), &png, nullptr), Gdiplus::Ok);
    }
    void TearDown() override {
        Environment() = saved;
        SetEnvironmentVariableW(L"KOVA_FAKE_RECOGNIZER", nullptr);
        Gdiplus::GdiplusShutdown(token);
    }
    // An install folder whose recognizer is the stand-in.
    void UseFakeRecognizer(const wchar_t* mode) {
        std::wstring install = profile.path(L"install");
        CreateDirectoryW(install.c_str(), nullptr);
        CreateDirectoryW((install + L"\\recognition").c_str(), nullptr);
        ASSERT_TRUE(CopyFileW((ProgramFolder() + L"\\fake_recognizer.exe").c_str(),
                              (install + L"\\recognition\\QNYZY32.dll").c_str(), FALSE));
        Environment().installFolder = install;
        SetEnvironmentVariableW(L"KOVA_FAKE_RECOGNIZER", mode);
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
    std::wstring text;
    ASSERT_TRUE(bridge.RecognizeLocally(BinFolder() + L"\\..\\..\\..\\samples\\screenshot.png", text));
    EXPECT_NE(text.find(L"最近打开的图片\r\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"Settings saved at 10:42\r\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"开始识别"), std::wstring::npos);
    EXPECT_EQ(text.substr(text.size() - 2), L"\r\n");
    // The recognizer cleaned up after itself; the block was taken off the clipboard.
    EXPECT_FALSE(FileExists(profile.path(L"tmp.txt")));
    EXPECT_FALSE(FileExists(profile.path(L"tmp.TRC")));
    EXPECT_TRUE(FileExists(profile.path(L"tmp.bmp")));
    EXPECT_EQ(bridge.ReadResultBlock(), "");
}

TEST_F(BridgeTest, PreparedPictureIsAnEightBitGreyBitmap) {
    LocalRecognizerBridge bridge;
    std::wstring prepared = bridge.PrepareRecognitionPicture(picture);
    ASSERT_EQ(prepared, profile.path(L"tmp.bmp"));
    std::string bytes = ReadFileBytes(prepared);
    ASSERT_GT(bytes.size(), 54u + 1024);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<uint8_t>(bytes[28]), 8);  // bits per pixel
    // (200, 40, 90) → 0.299·200 + 0.587·40 + 0.114·90 = 93.54 → 93.
    uint32_t offset = 0;
    memcpy(&offset, &bytes[10], 4);
    const size_t stride = 40;  // 40 pixels, already a multiple of 4
    const size_t row = 20 - 1 - 4;  // bottom-up rows
    EXPECT_EQ(static_cast<uint8_t>(bytes[offset + row * stride + 3]), 93);
    EXPECT_EQ(static_cast<uint8_t>(bytes[offset + row * stride + 4]), 0);  // untouched pixels are black
    // An unreadable picture gives no path.
    EXPECT_EQ(bridge.PrepareRecognitionPicture(profile.path(L"missing.png")), L"");
}

TEST_F(BridgeTest, SlowRecognizerTimesOutAndIsEndedWithTheBridge) {
    UseFakeRecognizer(L"sleep");
    {
        LocalRecognizerBridge bridge;
        std::wstring text = L"untouched";
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(bridge.RecognizeLocally(picture, text));
        auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, std::chrono::milliseconds(4900));
        EXPECT_EQ(text, L"untouched");
        EXPECT_TRUE(RecognizerRunning());
    }
    EXPECT_FALSE(RecognizerRunning());
}

TEST_F(BridgeTest, BlocksFromTheRecognizer) {
    struct Case { const wchar_t* mode; bool result; std::wstring text; };
    const Case cases[] = {
        {L"nul", false, L"untouched"},              // a block starting with NUL is no result
        {L"中文 OK", true, L"中文 OK"},              // ANSI code page 936 → UTF-16
    };
    for (const Case& c : cases) {
        UseFakeRecognizer(c.mode);
        LocalRecognizerBridge bridge;
        std::wstring text = L"untouched";
        EXPECT_EQ(bridge.RecognizeLocally(picture, text), c.result);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(BridgeTest, MissingRecognizerFailsQuietly) {
    Environment().installFolder = profile.path(L"nowhere");
    LocalRecognizerBridge bridge;
    EXPECT_FALSE(bridge.IsRecognizerInstalled());
    std::wstring text = L"untouched";
    EXPECT_FALSE(bridge.RecognizeLocally(picture, text));
    EXPECT_EQ(text, L"untouched");
}

TEST_F(BridgeTest, LeftoverRecognizerIsEndedBeforeANewOne) {
    UseFakeRecognizer(L"sleep");
    std::wstring command = L"\"" + Environment().installFolder + L"\\recognition\\QNYZY32.dll\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    CloseHandle(process.hThread);
    SetEnvironmentVariableW(L"KOVA_FAKE_RECOGNIZER", L"fresh");
    LocalRecognizerBridge bridge;
    std::wstring text;
    EXPECT_TRUE(bridge.RecognizeLocally(picture, text));
    EXPECT_EQ(text, L"fresh");
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 5000), WAIT_OBJECT_0);
    CloseHandle(process.hProcess);
}
