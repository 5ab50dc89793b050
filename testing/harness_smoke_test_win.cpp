// Proves the Windows test harness: GDI+ writes and reads a PNG, a second
// process hands data over the clipboard, the registry keeps a value, and the
// ANSI code page is the Chinese one of the target systems.
#include <windows.h>
#include <objidl.h>  // GDI+ needs it under WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
#include <gtest/gtest.h>

#include "test_support.h"

using namespace testing_support;

namespace {

// Asks GDI+ twice, first for the number and total size of the encoders, then for the entries. The
// size covers more than the structures, because the strings they point to lie in the same buffer,
// so the CLSID is returned by value before the buffer goes. GDI+ must be running. Without a PNG
// encoder the CLSID is all zero.
CLSID PngEncoder() {
    UINT count = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    std::string buf(size, '\0');
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buf.data());
    Gdiplus::GetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i)
        if (wcscmp(codecs[i].MimeType, L"image/png") == 0) return codecs[i].Clsid;
    return CLSID{};
}

}  // namespace

TEST(HarnessSmoke, AnsiCodePageIsChinese) {
    EXPECT_EQ(GetACP(), 936u);
    char bytes[4] = {};
    // One character goes in without its terminator, so the result of 2 counts just the two bytes
    // checked below.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, L"中", 1, bytes, 4, nullptr, nullptr), 2);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xD6);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD0);
}

TEST(HarnessSmoke, GdiplusPngRoundTrip) {
    TestProfile profile(L"gdiplus");
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    std::wstring file = profile.path(L"probe.png");
    {
        // The block ends the bitmap's life before the file is opened again; GDI+ objects must also
        // be gone before GdiplusShutdown.
        Gdiplus::Bitmap bitmap(7, 5, PixelFormat24bppRGB);
        // Three different channel values, so a swap of red and blue would show.
        bitmap.SetPixel(3, 2, Gdiplus::Color(255, 10, 200, 30));
        CLSID png = PngEncoder();
        ASSERT_EQ(bitmap.Save(file.c_str(), &png, nullptr), Gdiplus::Ok);
    }
    {
        Gdiplus::Bitmap loaded(file.c_str());
        ASSERT_EQ(loaded.GetLastStatus(), Gdiplus::Ok);
        EXPECT_EQ(loaded.GetWidth(), 7u);
        EXPECT_EQ(loaded.GetHeight(), 5u);
        Gdiplus::Color c;
        loaded.GetPixel(3, 2, &c);
        EXPECT_EQ(c.GetR(), 10);
        EXPECT_EQ(c.GetG(), 200);
        EXPECT_EQ(c.GetB(), 30);
    }
    std::string bytes = ReadFileBytes(file);
    ASSERT_GE(bytes.size(), 8u);
    // A PNG file starts with the byte 0x89, so the letters are at offsets 1 to 3.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    Gdiplus::GdiplusShutdown(token);
}

TEST(HarnessSmoke, ClipboardAcrossProcesses) {
    std::wstring probe = L"\"" + ProgramFolder() + L"\\clipboard_probe.exe\" \"识别 text 42\" KOVA_SMOKE_FMT";
    // The probe has exited when this returns; the block outlives it because the clipboard owns it
    // after SetClipboardData.
    ASSERT_EQ(RunProcess(probe), 0);
    // Registering the same name gives the same format number in both processes.
    UINT format = RegisterClipboardFormatW(L"KOVA_SMOKE_FMT");
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(format);
    ASSERT_NE(data, nullptr);
    // Copies the text while the block is locked; EmptyClipboard below frees the block.
    std::wstring text = static_cast<const wchar_t*>(GlobalLock(data));
    GlobalUnlock(data);
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(text, L"识别 text 42");
}

TEST(HarnessSmoke, RegistryKeepsValuesPerProfile) {
    std::wstring key;
    {
        // The profile lives in this block only, so its destructor has removed the key before the
        // last check opens it.
        TestProfile profile(L"registry");
        key = profile.registryKey();
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                                  nullptr),
                  ERROR_SUCCESS);
        const wchar_t value[] = L"1.2.3";
        ASSERT_EQ(RegSetValueExW(k, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value),
                  ERROR_SUCCESS);
        RegCloseKey(k);
        wchar_t read[32] = {};
        DWORD size = sizeof read;
        ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"Version", RRF_RT_REG_SZ, nullptr, read, &size),
                  ERROR_SUCCESS);
        EXPECT_STREQ(read, L"1.2.3");
    }
    HKEY gone = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &gone), ERROR_SUCCESS);
}
