// Stands in for the recognizer in the bridge tests. Like the real one it
// sends its text with the picture path it was given through the result pipe
// named by "/result:<hex>" (on the clipboard when it got none); started with
// "/serve" it is kept and answers each picture path read from the pipe named
// by "/requests:<hex>", and ends where a recognizer would have ended without
// answering. What it does is chosen by KOVA_FAKE_RECOGNIZER:
//   sleep              never answers and shows no work
//   late:MS:TEXT       shows no work for MS milliseconds, then answers TEXT
//   work:MS:TEXT       works (advances its progress counter) for MS ms, then answers TEXT
//   silent             ends without answering
//   nul                a text that starts with NUL
//   foreign:TEXT       answers TEXT, but for another picture
//   usercopy           the user copies "new" while it runs; then it answers "read meanwhile"
//   forge:TEXT         another program puts TEXT for this picture on the clipboard, the
//                      way a recognizer without a pipe answers; nothing comes through the pipe
//   exists             answers "yes" when the picture path it got names a file, else "no"
//   arguments          answers its arguments after the picture but the pipe's, "-" when none
//   size               answers the prepared bitmap's "WIDTHxHEIGHT\r\n"
//   size:ROWS          the same, but ends without answering when the bitmap has more than
//                      ROWS rows or a pixel darker than mid grey (a band it cannot read)
//   neural-off:TEXT    answers TEXT with the flag "neural engine unavailable" (a version 2 message)
//   anything else      that text in the ANSI code page
// With KOVA_FAKE_CHANNEL_NOTE naming a file, it first writes there (for each
// picture) its process id, its result pipe's handle (hex) and its picture
// path, one per line, so that a test can keep the pipe and answer through it
// after it was ended.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Put(UINT format, const std::string& bytes) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size() + 1);
    std::memcpy(GlobalLock(memory), bytes.c_str(), bytes.size() + 1);
    GlobalUnlock(memory);
    SetClipboardData(format, memory);
}

HANDLE g_channel = nullptr;  // the result pipe, when the starter gave one

void AnswerOnClipboard(const std::string& block, const std::string& picture) {
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    Put(RegisterClipboardFormatA("RZOCR_FMT"), block);
    Put(RegisterClipboardFormatA("KovaOCR.RecognizedPicture"), picture);
    CloseClipboard();
}

// The message of recognizer/program/result_message.h, written out here so
// that the stand-in does not share the bridge's code.
void Answer(const std::string& block, const std::string& picture, const char* flags = nullptr) {
    if (!g_channel) {
        AnswerOnClipboard(block, picture);
        return;
    }
    std::string message = flags ? "KOVA-RESULT 2\n" : "KOVA-RESULT 1\n";
    for (const std::string* field : {&block, &picture}) message += std::to_string(field->size()) + "\n" + *field;
    message += "0\n";
    if (flags) message += std::to_string(std::strlen(flags)) + "\n" + flags;
    DWORD written = 0;
    WriteFile(g_channel, message.data(), DWORD(message.size()), &written, nullptr);
}

void Work(DWORD ms) {
    const std::string name = "Local\\KovaOCR.RecognizerProgress." + std::to_string(GetCurrentProcessId());
    HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name.c_str());
    auto* counter = mapping ? static_cast<volatile LONG*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 4)) : nullptr;
    for (DWORD waited = 0; waited < ms; waited += 100) {
        if (counter) InterlockedIncrement(counter);
        Sleep(100);
    }
}

// The prepared 8-bit bitmap's width and height; `dark` tells whether a
// pixel of it is darker than mid grey. False when it cannot be read.
bool ReadBitmap(const std::string& path, int32_t& width, int32_t& height, bool& dark) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::string bytes;
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
    std::fclose(file);
    if (bytes.size() < 54) return false;
    uint32_t offset = 0;
    std::memcpy(&offset, &bytes[10], 4);
    std::memcpy(&width, &bytes[18], 4);
    std::memcpy(&height, &bytes[22], 4);
    height = std::abs(height);
    const size_t stride = (size_t(width) + 3) & ~size_t(3);
    dark = false;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const size_t at = offset + size_t(y) * stride + size_t(x);
            if (at >= bytes.size()) return false;
            dark = dark || static_cast<unsigned char>(bytes[at]) < 128;
        }
    return true;
}

std::string After(const std::string& mode, const char* prefix, DWORD& ms) {
    const char* rest = mode.c_str() + std::strlen(prefix);
    char* end = nullptr;
    ms = std::strtoul(rest, &end, 10);
    return *end == ':' ? std::string(end + 1) : std::string();
}

// Answers one picture as `mode` says; false when it ends without answering
// (a kept stand-in then ends, as a recognizer that failed would).
bool Respond(const std::string& mode, const std::string& picture, const std::string& arguments) {
    char note[MAX_PATH] = {};
    if (GetEnvironmentVariableA("KOVA_FAKE_CHANNEL_NOTE", note, MAX_PATH)) {
        if (FILE* file = std::fopen(note, "wb")) {
            std::fprintf(file, "%lu\n%llx\n%s\n", GetCurrentProcessId(),
                         static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(g_channel)), picture.c_str());
            std::fclose(file);
        }
    }
    DWORD ms = 0;
    if (mode == "sleep") {
        Sleep(120000);
        return false;
    } else if (mode.rfind("late:", 0) == 0) {
        std::string text = After(mode, "late:", ms);
        Sleep(ms);
        Answer(text, picture);
    } else if (mode.rfind("work:", 0) == 0) {
        std::string text = After(mode, "work:", ms);
        Work(ms);
        Answer(text, picture);
    } else if (mode == "silent") {
        return false;
    } else if (mode == "nul") {
        Answer(std::string("\0late text", 10), picture);
    } else if (mode.rfind("foreign:", 0) == 0) {
        Answer(mode.substr(8), picture + ".other");
    } else if (mode == "usercopy") {
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            Put(CF_TEXT, "new");
            CloseClipboard();
        }
        Answer("read meanwhile", picture);
    } else if (mode.rfind("forge:", 0) == 0) {
        AnswerOnClipboard(mode.substr(6), picture);
        return false;
    } else if (mode == "exists") {
        Answer(GetFileAttributesA(picture.c_str()) != INVALID_FILE_ATTRIBUTES ? "yes" : "no", picture);
    } else if (mode == "arguments") {
        Answer(arguments.empty() ? "-" : arguments, picture);
    } else if (mode == "size") {
        int32_t size[2] = {0, 0};
        if (FILE* file = std::fopen(picture.c_str(), "rb")) {
            std::fseek(file, 18, SEEK_SET);
            if (std::fread(size, 4, 2, file) != 2) size[0] = size[1] = -1;
            std::fclose(file);
        }
        Answer(std::to_string(size[0]) + "x" + std::to_string(std::abs(size[1])) + "\r\n", picture);
    } else if (mode.rfind("neural-off:", 0) == 0) {
        Answer(mode.substr(11), picture, "1");
    } else if (mode.rfind("size:", 0) == 0) {
        const long rows = std::strtol(mode.c_str() + 5, nullptr, 10);
        int32_t width = 0, height = 0;
        bool dark = false;
        if (!ReadBitmap(picture, width, height, dark) || height > rows || dark) return false;
        Answer(std::to_string(width) + "x" + std::to_string(height) + "\r\n", picture);
    } else {
        Answer(mode, picture);
    }
    return true;
}

// Kept ("/serve"): one picture path per line from the requests pipe.
void Serve(HANDLE requests, const std::string& mode, const std::string& arguments) {
    std::string pending;
    for (;;) {
        const size_t newline = pending.find('\n');
        if (newline != std::string::npos) {
            const std::string picture = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            if (!Respond(mode, picture, arguments)) return;
            continue;
        }
        char chunk[4096];
        DWORD got = 0;
        if (!ReadFile(requests, chunk, sizeof chunk, &got, nullptr) || got == 0) return;
        pending.append(chunk, got);
    }
}

}  // namespace

int main(int argc, char** argv) {
    wchar_t wide[256] = {};
    GetEnvironmentVariableW(L"KOVA_FAKE_RECOGNIZER", wide, 256);
    char buffer[1024] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, buffer, sizeof buffer, nullptr, nullptr);
    const std::string mode = buffer;
    const std::string first = argc > 1 ? argv[1] : "";
    HANDLE requests = nullptr;
    std::string arguments;  // after the picture, but the pipes'
    for (int i = 2; i < argc; ++i) {
        if (std::strncmp(argv[i], "/result:", 8) == 0)
            g_channel = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(argv[i] + 8, nullptr, 16)));
        else if (std::strncmp(argv[i], "/requests:", 10) == 0)
            requests = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(argv[i] + 10, nullptr, 16)));
        else
            arguments += (arguments.empty() ? "" : " ") + std::string(argv[i]);
    }
    if (first == "/serve")
        Serve(requests, mode, arguments);
    else
        Respond(mode, first, arguments);
    return 0;
}
