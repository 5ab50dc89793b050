// kovaocr-cli.exe as a script sees it: real process, real HTTPS double,
// standard output, standard error, exit code and the files of a batch.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <json/reader.h>

#include <memory>

#include "service_double.h"
#include "test_pictures.h"
#include "test_support.h"

namespace {

// Outcome of one program run, with both streams as raw bytes. An exit code of -1 means the process
// did not start, -2 that its pipes did not reach their end in time, and 99 that it was stopped for
// running too long.
struct CliRun {
    int exitCode = -1;
    std::string out, err;
};

// Reads until ReadFile fails or gives no bytes. On a pipe that happens once the last write handle
// is closed, so the caller has to close its own write ends or this keeps waiting.
std::string ReadAll(HANDLE pipe) {
    std::string data;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) data.append(buffer, n);
    return data;
}

// Adds the quotes without escaping anything: the argument must hold no quote and must not end in a
// backslash, which would escape the closing quote.
std::wstring Quote(const std::wstring& s) { return L"\"" + s + L"\""; }

// Makes one wide character of each byte without decoding, so it suits ASCII text such as the
// double's host, not UTF-8.
std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Runs the program with the double as its service; standard output and error
// are read on threads so that neither pipe can fill up.
CliRun RunCli(const std::vector<std::wstring>& args, bool withService = true,
              const std::wstring& program = testing_support::BinFolder() + L"\\" KOVA_CLI_EXE_W) {
    // CreateProcessW gets no separate program name and takes it from this first quoted part. It
    // may also write into the command line, hence a string of our own passed through data().
    std::wstring cmd = Quote(program);
    // Tests that name their own host and CA, rely on oem.ini or expect a usage error pass
    // withService as false, so that these options do not cover what they check.
    if (withService) {
        cmd += L" --host " + Widen(service_double::Host()) + L" --ca " + Quote(Widen(service_double::CaFile()));
    }
    for (const std::wstring& a : args) cmd += L" " + Quote(a);

    // TRUE makes all four pipe handles inheritable, which the write ends need to reach the new
    // process.
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    CreatePipe(&outRead, &outWrite, &sa, 0);
    CreatePipe(&errRead, &errWrite, &sa, 0);
    // The read ends stay with the test: the program should inherit the two write ends and not a
    // second copy of the ends read here.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = outWrite;
    si.hStdError = errWrite;
    PROCESS_INFORMATION pi = {};
    CliRun run;
    // Without a console of its own: a console host started for it would
    // inherit the pipes and could keep them open after the program ended.
    BOOL started =
        CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr, &si, &pi);
    // These copies have to go before the reading starts. While the test itself holds a write end,
    // the pipe has no end and ReadAll would not return even after the program is gone.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (started) {
        // One pipe and the bytes read from it, for one thread. The array lives on this block's
        // stack, so both threads must have ended before the block is left.
        struct Reader {
            HANDLE pipe;
            std::string data;
        } readers[2] = {{outRead, {}}, {errRead, {}}};
        HANDLE threads[2];
        for (int i = 0; i < 2; ++i)
            threads[i] = CreateThread(
                nullptr, 0,
                [](void* p) -> DWORD {
                    // The argument is the address of one element of readers: index 0 is standard
                    // output, 1 standard error. The threads share no element, so they need no
                    // lock.
                    auto* r = static_cast<Reader*>(p);
                    r->data = ReadAll(r->pipe);
                    return 0;
                },
                &readers[i], 0, nullptr);
        // A program that hangs is stopped after two minutes. Its code 99 differs from the 0, 1 and
        // 2 that the tests expect.
        if (WaitForSingleObject(pi.hProcess, 120000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
        // Both pipes reach their end when the program (and anything that
        // inherited its handles) has gone.
        bool drained = WaitForMultipleObjects(2, threads, TRUE, 60000) == WAIT_OBJECT_0;
        // Reached when something still holds a write end 60 seconds after the program ended.
        // Termination is asynchronous, so the second wait makes sure that the threads are gone
        // before readers is.
        if (!drained) {
            for (HANDLE t : threads) TerminateThread(t, 1);  // they must not outlive readers
            WaitForMultipleObjects(2, threads, TRUE, INFINITE);
        }
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        // A terminated thread may have left its string half changed, so the output is taken over
        // only after both threads ended by themselves. Otherwise it stays empty and -2 fails the
        // comparison in the test.
        run.exitCode = drained ? static_cast<int>(code) : -2;
        if (drained) {
            run.out = readers[0].data;
            run.err = readers[1].data;
        }
        for (HANDLE t : threads) CloseHandle(t);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    // Closed last, since the threads above read from these handles.
    CloseHandle(outRead);
    CloseHandle(errRead);
    return run;
}

// Gives the part before the first colon of each line, in order. It relies on ErrorLine, which
// replaces line breaks in the text by blanks, so one message is one line. "AIPError216201:
// x\nPictureFailed: y\n" gives two keys. The final line break adds no empty key, and empty input
// gives an empty list.
std::vector<std::string> ErrorKeys(const std::string& err) {
    std::vector<std::string> keys;
    size_t start = 0;
    while (start < err.size()) {
        size_t end = err.find('\n', start);
        if (end == std::string::npos) end = err.size();
        std::string line = err.substr(start, end - start);
        // Without a colon find gives npos and substr keeps the whole line, so an unexpected line
        // shows up in the comparison instead of vanishing.
        keys.push_back(line.substr(0, line.find(':')));
        start = end + 1;
    }
    return keys;
}

// Names of the direct subfolders, without their path. A missing folder gives an empty list just as
// an empty one does, and the order is the file system's, so callers must not take the last name
// for the newest.
std::vector<std::wstring> Subfolders(const std::wstring& folder) {
    std::vector<std::wstring> out;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return out;
    // FindFirstFileW has already filled fd with the first entry, so the loop handles it before
    // asking for the next. The entries "." and ".." are folders too and would spoil the counts.
    do {
        std::wstring name = fd.cFileName;
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..") out.push_back(name);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return out;
}

// GoogleTest builds a new CliTest for each test, so pictures and output folders go under a profile
// object that no other test shares.
class CliTest : public ::testing::Test {
protected:
    // Runs before each test, so a test that removes the account variables, as the one on the
    // built-in account does, leaves nothing behind for the next.
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so a double that is not up gives
        // one clear failure instead of many odd ones.
        ASSERT_TRUE(service_double::Running());
        service_double::Reset();
        // The double is another host than the built-in one: it gets an
        // account of its own, which the programs started here inherit.
        SetEnvironmentVariableW(L"KOVA_CLOUD_API_KEY", L"double-key");
        SetEnvironmentVariableW(L"KOVA_CLOUD_SECRET_KEY", L"double-secret");
    }
    // The bytes need not be a real picture: the double answers with them read as text, so a test
    // chooses its recognition result here. A subfolder in the name must exist already. EXPECT_TRUE
    // is used because ASSERT_TRUE cannot stand in a function that returns a value.
    std::wstring Picture(const std::wstring& name, const std::string& bytes) {
        std::wstring path = profile.path(name);
        EXPECT_TRUE(testing_support::WriteFileBytes(path, bytes));
        return path;
    }
    testing_support::TestProfile profile{L"cli"};
};

const std::string kNotUtf8 = "\xFF\xFE\x01";  // the double answers error 216201

}  // namespace

TEST_F(CliTest, OnePictureGivesItsTextOnStandardOutput) {
    CliRun run = RunCli({L"--cloud", Picture(L"a.png", "hello\n中文")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "hello\r\n中文\r\n");  // UTF-8, CR LF kept
    EXPECT_EQ(run.err, "");
    Json::Value requests = service_double::Requests();
    // One picture costs two requests: the first asks for the access token with the account, the
    // second carries the picture.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1]["path"].asString(), "/rest/2.0/ocr/v1/general_basic");
}

TEST_F(CliTest, BatchWritesOneTextFilePerPictureIntoANewFolder) {
    std::wstring out = profile.path(L"out");
    std::vector<std::wstring> args = {L"--cloud", L"--out", out, Picture(L"a.png", "one"),
                                      Picture(L"图片.jpg", "二"), Picture(L"c.bmp", "three")};
    CliRun run = RunCli(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "one\r\n二\r\nthree\r\n");

    std::vector<std::wstring> folders = Subfolders(out);
    ASSERT_EQ(folders.size(), 1u);
    std::wstring folder = out + L"\\" + folders[0];
    // The length is given because the text holds zero bytes, at which a plain literal would end.
    // It is 2 bytes of byte-order mark, 6 for "one" and 4 for CR LF, 12 together.
    EXPECT_EQ(testing_support::ReadFileBytes(folder + L"\\a.png.txt"), std::string("\xFF\xFEo\0n\0e\0\r\0\n\0", 12));
    // 二 is U+4E8C, stored low byte first as 8C 4E. With the mark and CR LF that makes 2 + 2 + 4 =
    // 8 bytes.
    EXPECT_EQ(testing_support::ReadFileBytes(folder + L"\\图片.jpg.txt"), std::string("\xFF\xFE\x8C\x4E\r\0\n\0", 8));
    EXPECT_TRUE(testing_support::FileExists(folder + L"\\c.bmp.txt"));

    // A second batch gets a fresh folder: the same name with 1 appended.
    run = RunCli(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    folders = Subfolders(out);
    ASSERT_EQ(folders.size(), 2u);
    // The folders may be listed in either order, so both are tried as the one that the 1 was
    // appended to.
    EXPECT_TRUE(testing_support::FileExists(out + L"\\" + folders[0] + L"1\\a.png.txt") ||
                testing_support::FileExists(out + L"\\" + folders[1] + L"1\\a.png.txt") ||
                folders[0] + L"1" == folders[1] || folders[1] + L"1" == folders[0]);
}

// Without --format a merged batch writes no file, so --out has no effect and the output folder is
// not made. The list is then empty because the folder does not exist.
TEST_F(CliTest, MergedBatchPrintsOneTextAndWritesNoFolder) {
    std::wstring out = profile.path(L"out");
    CliRun run = RunCli({L"--cloud", L"--merge", L"--out", out, Picture(L"a.png", "one"), Picture(L"b.png", "two")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Each text ends in CR LF already and the merge adds another, which leaves a blank line after
    // every picture.
    EXPECT_EQ(run.out, "one\r\n\r\ntwo\r\n\r\n");
    EXPECT_TRUE(Subfolders(out).empty());
}

TEST_F(CliTest, FailuresEndTheRunWithExitCodeOne) {
    // The second picture is refused by the service: the first text is out,
    // the third picture is never sent, the message goes to standard error.
    CliRun run = RunCli({L"--cloud", Picture(L"a.png", "one"), Picture(L"b.png", kNotUtf8), Picture(L"c.png", "three")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "one\r\n");
    // The picture that stopped the batch is named after the service's reason.
    EXPECT_EQ(ErrorKeys(run.err), (std::vector<std::string>{"AIPError216201", "PictureFailed"})) << run.err;
    EXPECT_NE(run.err.find("b.png"), std::string::npos) << run.err;
    // Two pictures were sent at two requests each. A third one would have made it 6.
    EXPECT_EQ(service_double::Requests().size(), 4u);

    // Merged, the text gathered before the failure is printed and written.
    std::wstring out = profile.path(L"merged");
    // Naming a format, even the default one, is what makes a merged batch write a file; the two
    // rounds differ in its encoding.
    for (const wchar_t* format : {L"text", L"utf8"}) {
        SCOPED_TRACE(format);
        run = RunCli({L"--cloud", L"--merge", L"--format", format, L"--out", out, Picture(L"a.png", "one"),
                      Picture(L"b.png", kNotUtf8), Picture(L"c.png", "three")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "one\r\n\r\n");
        EXPECT_EQ(ErrorKeys(run.err), (std::vector<std::string>{"AIPError216201", "PictureFailed"})) << run.err;
        EXPECT_NE(run.err.find("b.png"), std::string::npos) << run.err;
        std::vector<std::wstring> folders = Subfolders(out);
        ASSERT_FALSE(folders.empty());
        const bool utf16 = std::wstring(format) == L"text";
        // A merged file takes the name of the first picture of the run, here a.png.
        std::string saved = testing_support::ReadFileBytes(out + L"\\" + folders.back() + L"\\a.png.txt");
        EXPECT_NE(saved.find(utf16 ? std::string("o\0n\0e\0", 6) : std::string("one")), std::string::npos);
        // Removed so that the next round finds just its own folder and back() cannot pick an old
        // one.
        testing_support::RemoveTree(out);
    }

    // A single picture is no batch, so the reason stands alone here without a PictureFailed line
    // after it.
    run = RunCli({L"--cloud", Picture(L"empty.png", "")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ErrorKeys(run.err), std::vector<std::string>{"ImageSizeIsZero"}) << run.err;
}

// Both sides come back in one result message, so the program expects one result for two pictures
// and prints their texts together.
TEST_F(CliTest, IdCardPairPrintsFrontThenBack) {
    CliRun run = RunCli({L"--type", L"5", Picture(L"front.jpg", "姓名=张三"), Picture(L"back.jpg", "签发机关=某局")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "姓名：张三\r\n签发机关：某局\r\n");

    // A failing back side keeps the front's text but is not a full success.
    run = RunCli({L"--type", L"5", Picture(L"front.jpg", "姓名=张三"), Picture(L"back.jpg", kNotUtf8)});
    // The one expected result did arrive here. What turns the exit code to 1 is the message about
    // the back side, since any message shown fails the run. The pair is no batch, so no
    // PictureFailed line follows.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "姓名：张三\r\n");
    EXPECT_EQ(ErrorKeys(run.err), std::vector<std::string>{"AIPError216201"});
}

TEST_F(CliTest, UsageErrorsExitWithTwoBeforeAnyRequest) {
    std::wstring a = Picture(L"a.png", "x");
    // The options are parsed before settings are read or the recognition is started, so these runs
    // end without needing a service. The first case is an empty command line, the fourth one
    // picture too many for an ID card.
    for (const std::vector<std::wstring>& args : std::vector<std::vector<std::wstring>>{
             {}, {L"--type", L"3", a}, {L"--bogus", a}, {L"--type", L"5", a, a, a}, {L"--out"}}) {
        CliRun run = RunCli(args, false);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("usage: kovaocr-cli.exe"), std::string::npos);
    }
    EXPECT_EQ(service_double::Requests().size(), 0u);
}

TEST_F(CliTest, GeneralTextTriesTheLocalRecognizerFirst) {
    // The program can fall back on the service for general text, so without the recognizer the
    // checks for no requests below would not hold.
    if (!testing_support::FileExists(testing_support::BinFolder() + L"\\recognition\\QNYZY32.dll"))
        GTEST_SKIP() << "the local recognizer is not built";
    std::wstring picture = profile.path(L"hello.bmp");
    ASSERT_TRUE(DrawTextPicture(picture, L"HELLO 2026"));
    CliRun run = RunCli({picture});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Looks for the word alone: a digit misread by the recognizer does not fail the test.
    EXPECT_NE(run.out.find("HELLO"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(service_double::Requests().size(), 0u);  // no network traffic at all

    // Cloud only: the same picture goes to the service (whose answer is the
    // picture's bytes read as text, which a BMP is not: error 216201).
    run = RunCli({L"--cloud", picture});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ErrorKeys(run.err), std::vector<std::string>{"AIPError216201"});
    EXPECT_EQ(service_double::Requests().size(), 2u);
}

TEST_F(CliTest, PicturesNamedOutsideCodePage936AreRecognisedLocallyAndInTheCloud) {
    // Hangul, accented Latin and an emoji have no form in code page 936.
    const std::wstring folder = profile.path(L"사진 café");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // This skips the cloud half below as well, not just the local one.
    if (!testing_support::FileExists(testing_support::BinFolder() + L"\\recognition\\QNYZY32.dll"))
        GTEST_SKIP() << "the local recognizer is not built";
    std::wstring picture = folder + L"\\ü 한국어 😀.bmp";
    ASSERT_TRUE(DrawTextPicture(picture, L"HELLO 2026"));
    CliRun run = RunCli({picture});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("HELLO"), std::string::npos) << run.out;
    EXPECT_EQ(service_double::Requests().size(), 0u);

    // A batch through the service: each text file is named after its picture.
    std::wstring out = profile.path(L"out");
    // Both names lead into the folder created at the top of the test, since Picture does not
    // create folders.
    run = RunCli({L"--cloud", L"--out", out, Picture(L"사진 café\\ü 한국어 😀.png", "甲"), Picture(L"사진 café\\é.jpg", "乙")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "甲\r\n乙\r\n");
    std::vector<std::wstring> folders = Subfolders(out);
    ASSERT_EQ(folders.size(), 1u);
    // 甲 is U+7532 and 乙 below is U+4E59, stored low byte first as 32 75 and 59 4E. Each file is 2
    // + 2 + 4 = 8 bytes.
    EXPECT_EQ(testing_support::ReadFileBytes(out + L"\\" + folders[0] + L"\\ü 한국어 😀.png.txt"),
              std::string("\xFF\xFE\x32\x75\r\0\n\0", 8));
    EXPECT_EQ(testing_support::ReadFileBytes(out + L"\\" + folders[0] + L"\\é.jpg.txt"),
              std::string("\xFF\xFE\x59\x4E\r\0\n\0", 8));
}

TEST_F(CliTest, MissingLocalRecognizerIsReportedAndTheServiceAnswers) {
    // A copy of the program in a folder without recognition\QNYZY32.dll.
    std::wstring program = profile.path(L"kovaocr-cli.exe");
    ASSERT_TRUE(CopyFileW((testing_support::BinFolder() + L"\\" KOVA_CLI_EXE_W).c_str(), program.c_str(), FALSE));
    CliRun run = RunCli({Picture(L"a.png", "text")}, true, program);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "text\r\n");
    // This notice is written straight to standard error and not through the message sink, so it is
    // not counted as a failed picture and the exit code stays 0.
    EXPECT_EQ(ErrorKeys(run.err), std::vector<std::string>{"LocalRecognizerMissing"}) << run.err;
    Json::Value requests = service_double::Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1]["path"].asString(), "/rest/2.0/ocr/v1/general_basic");
}

TEST_F(CliTest, WrongPinnedCaIsRefused) {
    std::wstring cmdCa = Widen(service_double::OtherCaFile());
    // The service options are given by hand, with the double's real host but a CA that did not
    // sign its certificate.
    CliRun run = RunCli({L"--cloud", L"--host", Widen(service_double::Host()), L"--ca", cmdCa, Picture(L"a.png", "secret text")}, false);
    // The certificate is refused during the TLS handshake, before an HTTP request goes out, so the
    // double has none to record.
    EXPECT_EQ(service_double::Requests().size(), 0u);
    EXPECT_EQ(run.out.find("secret text"), std::string::npos);
    // The refusal is an error the user sees, not a picture without text.
    EXPECT_EQ(ErrorKeys(run.err), std::vector<std::string>{"CURL_FAILED"}) << run.err;
    EXPECT_EQ(run.exitCode, 1);
}

TEST_F(CliTest, SameNamesAndARepeatedPictureGetFilesOfTheirOwn) {
    CreateDirectoryW(profile.path(L"one").c_str(), nullptr);
    CreateDirectoryW(profile.path(L"two").c_str(), nullptr);
    std::wstring first = Picture(L"one\\same.png", "from one"), second = Picture(L"two\\same.png", "from two");
    std::wstring out = profile.path(L"out");
    // The first picture is listed twice on purpose: it must be read twice and get a second file,
    // not overwrite its first.
    CliRun run = RunCli({L"--cloud", L"--out", out, first, second, first});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "from one\r\nfrom two\r\nfrom one\r\n");
    std::vector<std::wstring> folders = Subfolders(out);
    ASSERT_EQ(folders.size(), 1u);
    std::wstring folder = out + L"\\" + folders[0];
    // The literal is split after \xFE because the f that follows is a hexadecimal digit and would
    // be taken into the escape. The length is 2 + 8 * 2 + 4 = 22 bytes.
    EXPECT_EQ(testing_support::ReadFileBytes(folder + L"\\same.png.txt"), std::string("\xFF\xFE" "f\0r\0o\0m\0 \0o\0n\0e\0\r\0\n\0", 22));
    // The free name is found by a number after the picture's name and before the extension, so the
    // third file below gets 2.
    EXPECT_EQ(testing_support::ReadFileBytes(folder + L"\\same.png1.txt"), std::string("\xFF\xFE" "f\0r\0o\0m\0 \0t\0w\0o\0\r\0\n\0", 22));
    EXPECT_TRUE(testing_support::FileExists(folder + L"\\same.png2.txt"));
}

namespace {

// The buffer starts zeroed, so a failed call gives an empty string and not stray characters.
std::wstring AppDataFolder() {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, path);
    return path;
}

}  // namespace

TEST_F(CliTest, UnwritableOutputFolderFailsTheRunAndTheTextStaysOnStandardOutput) {
    // A file stands where the parent folder should be, so no folder can be created below it,
    // whatever rights the user has.
    ASSERT_TRUE(testing_support::WriteFileBytes(profile.path(L"blocker"), "x"));
    std::wstring out = profile.path(L"blocker\\out");
    std::wstring log = AppDataFolder() + L"\\KovaOCR\\run.log";
    // The log is the user's own and may hold lines of earlier runs. Its size is kept so that the
    // search below covers just what this run appended.
    size_t logBefore = testing_support::ReadFileBytes(log).size();
    // Removed first, so that finding it at the end could be blamed on this run.
    DeleteFileW(L"C:\\ftlog.log");

    CliRun run = RunCli({L"--cloud", L"--out", out, Picture(L"a.png", "one"), Picture(L"b.png", "two")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "one\r\ntwo\r\n");
    // One message per picture: a file that cannot be written does not stop the batch, but
    // saveFailed turns the exit code to 1.
    EXPECT_EQ(ErrorKeys(run.err), (std::vector<std::string>{"SaveTextFailed", "SaveTextFailed"})) << run.err;
    EXPECT_NE(run.err.find("a.png.txt"), std::string::npos) << run.err;
    // The log goes beside config.ini, as the window program's does.
    std::string logText = testing_support::ReadFileBytes(log);
    ASSERT_GT(logText.size(), logBefore);
    EXPECT_NE(logText.find("SaveTextToFile fail", logBefore), std::string::npos);
    EXPECT_FALSE(testing_support::FileExists(L"C:\\ftlog.log"));
}

TEST_F(CliTest, OemIniNamesTheServiceHostAndItsCa) {
    // A copy of the program with the operator's oem.ini beside it, and no
    // --host or --ca on the command line.
    std::wstring program = profile.path(L"kovaocr-cli.exe");
    ASSERT_TRUE(CopyFileW((testing_support::BinFolder() + L"\\" KOVA_CLI_EXE_W).c_str(), program.c_str(), FALSE));
    // A failed ASSERT_TRUE in here returns from the lambda alone; the test is marked as failed but
    // goes on.
    auto writeOem = [&](const std::string& ca) {
        ASSERT_TRUE(testing_support::WriteFileBytes(
            profile.path(L"oem.ini"), "[Service]\r\nCloudHost=" + service_double::Host() + "\r\nCaBundle=" + ca + "\r\n"));
    };
    writeOem(service_double::CaFile());
    std::wstring picture = Picture(L"a.png", "private");
    CliRun run = RunCli({L"--cloud", picture}, false, program);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "private\r\n");
    EXPECT_EQ(service_double::Requests().size(), 2u);

    // The CA named there is the one trusted.
    service_double::Reset();
    // The new program reads oem.ini when it starts, so rewriting the file between two runs is
    // enough to change the CA.
    writeOem(service_double::OtherCaFile());
    run = RunCli({L"--cloud", picture}, false, program);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ErrorKeys(run.err), std::vector<std::string>{"CURL_FAILED"}) << run.err;
    EXPECT_EQ(service_double::Requests().size(), 0u);
}

namespace {

// Two paragraphs of boxed lines, as the double gives them locations.
const std::string kParagraphPicture =
    "[10,10,400,20]第一段的第一行，\n"
    "[10,34,120,20]第二行。\n"
    "[50,58,360,20]Second paragraph is indented and hyphen-\n"
    "[10,82,200,20]ated here.";

// On broken JSON this reports the parser's errors with the whole text and still returns, so
// callers check sizes with ASSERT_EQ before they index.
Json::Value ParseJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors << "\n" << text;
    return value;
}

}  // namespace

TEST_F(CliTest, ParagraphsJoinTheLinesOfEachParagraph) {
    CliRun run = RunCli({L"--cloud", L"--paragraphs", Picture(L"p.png", kParagraphPicture)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The Chinese lines are joined without a blank, and "hyphen-" with "ated" loses its hyphen.
    EXPECT_EQ(run.out, "第一段的第一行，第二行。\r\nSecond paragraph is indented and hyphenated here.\r\n");
    // Without the option the lines stay as recognised.
    run = RunCli({L"--cloud", Picture(L"p.png", kParagraphPicture)});
    EXPECT_EQ(run.out, "第一段的第一行，\r\n第二行。\r\nSecond paragraph is indented and hyphen-\r\nated here.\r\n");
}

TEST_F(CliTest, JsonGivesEveryPictureItsLinesWithBoxes) {
    CliRun run = RunCli({L"--cloud", L"--format", L"json", L"--paragraphs", Picture(L"p.png", kParagraphPicture),
                         Picture(L"图.png", "plain line")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    Json::Value root = ParseJson(run.out);
    ASSERT_EQ(root["pictures"].size(), 2u) << run.out;
    const Json::Value& first = root["pictures"][0];
    EXPECT_EQ(first["name"].asString(), "p.png");
    // --paragraphs joins the text but leaves the lines as recognised: two paragraphs here, four
    // entries in lines.
    EXPECT_EQ(first["text"].asString(), "第一段的第一行，第二行。\r\nSecond paragraph is indented and hyphenated here.\r\n");
    ASSERT_EQ(first["lines"].size(), 4u);
    EXPECT_EQ(first["lines"][2]["text"].asString(), "Second paragraph is indented and hyphen-");
    // The four numbers are those in front of the third line of kParagraphPicture, [50,58,360,20].
    EXPECT_EQ(first["lines"][2]["box"]["left"].asInt(), 50);
    EXPECT_EQ(first["lines"][2]["box"]["top"].asInt(), 58);
    EXPECT_EQ(first["lines"][2]["box"]["width"].asInt(), 360);
    EXPECT_EQ(first["lines"][2]["box"]["height"].asInt(), 20);
    const Json::Value& second = root["pictures"][1];
    EXPECT_EQ(second["name"].asString(), "图.png");
    ASSERT_EQ(second["lines"].size(), 1u);
    // "plain line" has no numbers in front, so the double gives it no location, and the box is
    // null instead of being made up.
    EXPECT_TRUE(second["lines"][0]["box"].isNull());
}

TEST_F(CliTest, FormatsNameTheFilesOfABatch) {
    std::wstring out = profile.path(L"out");
    // A table drawn with box characters must come out as a Markdown table, its first row as the
    // header and the padding in the cells gone.
    const std::string table = "Prices\n┌──┬──┐\n│笔│3 │\n├──┼──┤\n│纸│12│\n└──┴──┘";
    CliRun run = RunCli({L"--cloud", L"--format", L"markdown", L"--out", out, Picture(L"a.png", table),
                         Picture(L"b.png", "two")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::wstring> folders = Subfolders(out);
    ASSERT_EQ(folders.size(), 1u);
    std::wstring folder = out + L"\\" + folders[0];
    EXPECT_EQ(testing_support::ReadFileBytes(folder + L"\\a.png.md"),
              "Prices\n\n| 笔 | 3 |\n| --- | --- |\n| 纸 | 12 |\n");
    // Markdown ends its lines with LF alone, unlike the text files, which use CR LF.
    EXPECT_EQ(testing_support::ReadFileBytes(folder + L"\\b.png.md"), "two\n");
    EXPECT_NE(run.out.find("| 纸 | 12 |"), std::string::npos) << run.out;  // standard output: the same Markdown

    // UTF-8 text files: no byte-order mark; a second picture of the same
    // name gets the next free name.
    ASSERT_TRUE(CreateDirectoryW(profile.path(L"other").c_str(), nullptr));
    run = RunCli({L"--cloud", L"--format", L"utf8", L"--out", out, Picture(L"c.png", "中文"),
                  Picture(L"other\\c.png", "again")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "中文\r\nagain\r\n");
    folders = Subfolders(out);
    ASSERT_EQ(folders.size(), 2u);
    // Picks the folder of the second run, whose name is the first one's with a number appended. Of
    // X and X1 it takes X1, whichever is listed first.
    std::wstring second = out + L"\\" + (folders[0] == folders[1].substr(0, folders[0].size()) ? folders[1] : folders[0]);
    EXPECT_EQ(testing_support::ReadFileBytes(second + L"\\c.png.txt"), "中文\r\n");
    EXPECT_EQ(testing_support::ReadFileBytes(second + L"\\c.png1.txt"), "again\r\n");
}

// The pictures are text bytes here. A page whose picture cannot be loaded is still written with
// its text, so the page count does not depend on real images.
TEST_F(CliTest, MergedPdfHasOnePagePerPicture) {
    std::wstring out = profile.path(L"out");
    CliRun run = RunCli({L"--cloud", L"--format", L"pdf", L"--merge", L"--out", out,
                         Picture(L"a.png", kParagraphPicture), Picture(L"b.png", "第二张")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::wstring> folders = Subfolders(out);
    ASSERT_EQ(folders.size(), 1u);
    std::string pdf = testing_support::ReadFileBytes(out + L"\\" + folders[0] + L"\\a.png.pdf");
    EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
    // /Count in the page tree is the number of pages, one for each of the two pictures.
    EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
    // The text layer maps its characters back to Unicode (第 is U+7B2C).
    EXPECT_NE(pdf.find("<7B2C>"), std::string::npos);
    // One picture with --format: its file is written too.
    run = RunCli({L"--cloud", L"--format", L"pdf", L"--out", out, Picture(L"one.png", "x")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The folder of the merged run is still there, so one new folder makes two.
    EXPECT_EQ(Subfolders(out).size(), 2u);
}

TEST_F(CliTest, BuiltInAccountIsNeverSentToAnotherHost) {
    // A copy of the program whose text table carries a built-in account.
    std::wstring program = profile.path(L"kovaocr-cli.exe");
    ASSERT_TRUE(CopyFileW((testing_support::BinFolder() + L"\\" KOVA_CLI_EXE_W).c_str(), program.c_str(), FALSE));
    CreateDirectoryW(profile.path(L"language").c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(Widen("Z:" KOVA_TEST_ACCOUNT_TABLE).c_str(), profile.path(L"language\\cn.dat").c_str(), FALSE));
    std::wstring picture = Picture(L"a.png", "private");
    // Looks at the query and the body of each recorded request, since the account travels in the
    // one and the picture's data in the other.
    auto sentAnywhere = [](const std::string& text) {
        Json::Value requests = service_double::Requests();
        for (const Json::Value& r : requests)
            if (r["query"].asString().find(text) != std::string::npos ||
                r["body"].asString().find(text) != std::string::npos)
                return true;
        return false;
    };

    // No account for this host: refused with the reason, nothing sent.
    SetEnvironmentVariableW(L"KOVA_CLOUD_API_KEY", nullptr);
    SetEnvironmentVariableW(L"KOVA_CLOUD_SECRET_KEY", nullptr);
    CliRun run = RunCli({L"--cloud", picture}, true, program);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ErrorKeys(run.err), std::vector<std::string>{"NoHostCredentials"}) << run.err;
    EXPECT_NE(run.err.find("KOVA_CLOUD_SECRET_KEY"), std::string::npos) << run.err;
    // The refusal comes before the token request, so not even the first of the usual two is made.
    EXPECT_EQ(service_double::Requests().size(), 0u);

    // With the host's own account, that one is used and the built-in one
    // goes nowhere.
    SetEnvironmentVariableW(L"KOVA_CLOUD_API_KEY", L"double-key");
    SetEnvironmentVariableW(L"KOVA_CLOUD_SECRET_KEY", L"double-secret");
    run = RunCli({L"--cloud", picture}, true, program);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "private\r\n");
    Json::Value requests = service_double::Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["query"].asString(),
              "client_id=double-key&client_secret=double-secret&grant_type=client_credentials&");
    EXPECT_FALSE(sentAnywhere("built-in-test"));
}

TEST_F(CliTest, FileThatIsNoPictureIsNamedNeverUploadedAndTheBatchGoesOn) {
    // The local road with the service within reach: a file the picture
    // reader refuses goes nowhere, and the picture after it is still read.
    std::wstring good = profile.path(L"hello.bmp");
    ASSERT_TRUE(DrawTextPicture(good, L"HELLO 2026"));
    const std::string bmp = testing_support::ReadFileBytes(good);
    // Makes sure that cutting the file at 60 bytes below really takes rows away.
    ASSERT_GT(bmp.size(), 1000u);
    const struct {
        const wchar_t* name;
        std::string bytes;
        const char* key;
    } cases[] = {
        {L"random.png", "\x13\x37 these bytes are no picture", "PictureNotAPicture"},
        {L"empty.jpg", "", "PictureNotAPicture"},
        {L"cut.bmp", bmp.substr(0, 60), "PictureDamaged"},  // a whole header, rows missing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key);
        service_double::Reset();
        // The bad file comes first, so the text of hello.bmp proves that the run went on after it.
        // Without --cloud the service is within reach but must stay unused.
        CliRun run = RunCli({Picture(c.name, c.bytes), good});
        EXPECT_EQ(run.exitCode, 1);
        // Exactly one key: a PictureFailed line would mean that this picture had stopped the
        // batch.
        EXPECT_EQ(ErrorKeys(run.err), std::vector<std::string>{c.key}) << run.err;
        const std::wstring wide(c.name);
        EXPECT_NE(run.err.find(std::string(wide.begin(), wide.end())), std::string::npos) << run.err;
        EXPECT_NE(run.out.find("HELLO"), std::string::npos) << run.out;
        EXPECT_EQ(service_double::Requests().size(), 0u) << "the file went to the service";
    }
}

TEST_F(CliTest, PageFoldersOfEndedRunsAreRemovedAndOthersKept) {
    // A run stopped with Ctrl+C leaves its page pictures behind; the next
    // run that opens a PDF removes them, and never a running program's.
    wchar_t temp[MAX_PATH + 1] = {};
    // GetTempPathW ends the path with a backslash, so the folder names can be appended directly.
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    const std::wstring parent = std::wstring(temp) + L"kovaOCR\\pdf\\";
    SHCreateDirectoryExW(nullptr, parent.c_str(), nullptr);
    // The folder names begin with a process id. The test's own id belongs to a process that is
    // running while the program cleans up; 999999 plays one that has ended.
    const std::wstring ended = parent + L"999999-1", running = parent + std::to_wstring(GetCurrentProcessId()) + L"-1";
    for (const std::wstring& folder : {ended, running}) {
        // A folder left by an earlier run of this test is accepted, so one broken run does not
        // fail the next.
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        ASSERT_TRUE(testing_support::WriteFileBytes(folder + L"\\page_p1.jpg", "left behind"));
    }
    const std::wstring pdf = testing_support::ProgramFolder() + L"\\pdf-fixtures\\jbig2_page.pdf";
    CliRun run = RunCli({pdf}, false);
    // The file's page cannot be read, so no picture is left to recognise and the program ends with
    // 1 before it starts the recognition. The service is not needed.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ErrorKeys(run.err), std::vector<std::string>{"PdfPageUnreadableCoding"}) << run.err;
    EXPECT_FALSE(testing_support::FileExists(ended + L"\\page_p1.jpg"));
    EXPECT_TRUE(testing_support::FileExists(running + L"\\page_p1.jpg"));
    // The program must keep this folder, and it lies outside the test profile, so the test removes
    // it itself.
    DeleteFileW((running + L"\\page_p1.jpg").c_str());
    RemoveDirectoryW(running.c_str());
}
