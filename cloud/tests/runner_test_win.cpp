// The runner end to end against the HTTPS double: which pictures are sent,
// which messages reach the result window, and what the user is told.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
#include <gtest/gtest.h>

#include "app/app_settings.h"
#include "base64.h"
#include "cloud_settings.h"
#include "fake_app.h"
#include "form_encoding.h"
#include "local/kept_recognizer_win.h"
#include "local/local_recognizer_bridge.h"
#include "ocr_runner.h"
#include "response_parser.h"
#include "service_documents.h"
#include "service_double.h"
#include "test_pictures.h"
#include "test_support.h"

namespace {

// One WM_OCR_RESULT, copied while the message is being handled so that a test can inspect it after
// the run. hasResult is false when the message came with a null result, which is how the window
// learns that a picture gave nothing.
struct Delivered {
    bool hasResult = false;
    std::vector<std::wstring> lines;
    std::vector<LineLocation> locations;
    OcrRequestType requestType = GeneralText;
    std::wstring path;
    bool onOtherThread = false;
};

// A message-only window that keeps what WM_OCR_RESULT carried.
class ResultWindow {
public:
    // Each test makes a new window, but the class stays registered for the whole process. A later
    // registration of the same name fails and leaves the first one in place, which is all
    // CreateWindowExW needs.
    ResultWindow() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"CloudRunnerTestWindow";
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        // Proc finds this object through the stored address, so the object must stay where it is
        // while the window exists. The address is set only after creation, and messages sent
        // during creation reach Proc before that; Proc therefore looks it up for WM_OCR_RESULT
        // alone.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ResultWindow() {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
    }

    HWND hwnd = nullptr;
    // In order of arrival, filled by Proc on the thread that created the window. It grows over
    // several runs unless a test clears it.
    std::vector<Delivered> got;

private:
    static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_OCR_RESULT) {
            auto* self = reinterpret_cast<ResultWindow*>(GetWindowLongPtrW(w, GWLP_USERDATA));
            Delivered d;
            // True only while handling a message that another thread sent, as opposed to posted.
            // It shows that the delivery comes from the worker.
            d.onOtherThread = InSendMessage();
            // lp must point to the picture's path even when wp is null, since the path is copied
            // in both cases. The window copies from the result and does not free it.
            d.path = reinterpret_cast<const wchar_t*>(lp);
            if (auto* r = reinterpret_cast<OcrResult*>(wp)) {
                d.hasResult = true;
                for (const RecognisedLine& line : r->lines) {
                    d.lines.push_back(line.text);
                    d.locations.push_back(line.location);
                }
                d.requestType = r->requestType;
            }
            self->got.push_back(std::move(d));
            return 0;
        }
        return DefWindowProcW(w, msg, wp, lp);
    }
};

// Pumps messages until the worker has ended.
void WaitForRun(OcrRunner& runner) {
    for (;;) {
        // Waiting for the thread alone would deadlock: the worker's sent message is handled only
        // when this thread looks at its queue, and the worker cannot go on before that. The 60
        // second limit starts again with each wake-up.
        DWORD r = MsgWaitForMultipleObjects(1, &runner.runThread, FALSE, 60000, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        // WAIT_OBJECT_0 + 1 means there was input, so the loop goes round again. The ended thread,
        // a time-out or a failed wait leaves the loop, after the queue has been emptied once more.
        if (r != WAIT_OBJECT_0 + 1) break;
    }
}

std::vector<std::string> Paths(const Json::Value& requests) {
    std::vector<std::string> out;
    for (const Json::Value& r : requests) out.push_back(r["path"].asString());
    return out;
}

std::string Body(const Json::Value& request) { return request["body"].asString(); }

const std::string kToken = "/oauth/2.0/token";
const std::string kGeneral = "/rest/2.0/ocr/v1/general_basic";
const std::string kIdCard = "/rest/2.0/ocr/v1/idcard";
const std::string kNotUtf8 = "\xFF\xFE\x01";  // the double answers error 216201

// Runs a real OcrRunner against the HTTPS double and collects its deliveries in a ResultWindow.
// Environment(), Settings(), CloudSettings() and the fake application's texts are shared by the
// whole process, so SetUp puts them back to known values before each test.
class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so a double that is not running is
        // reported here and not as a series of network errors.
        ASSERT_TRUE(service_double::Running());
        service_double::Reset();
        // Drops messages left over from an earlier test; the tests count what they find.
        fake_app::TakeShownMessages();
        fake_app::SetTexts({{L"DefaultError", L"service error"}, {L"OCRNone", L"(no text)"}});
        fake_app::SetMessages({{L"JsonFormatErr", L"bad answer: %s"}, {L"AIPError216201", L"not a picture"}});
        AppEnvironment& env = Environment();
        env.installFolder = profile.folder();  // no recognizer installed there
        env.appId = "app";
        // The words "built-in" mark the application's own account. A later test searches the
        // requests for them to show that these keys are not sent to a host that was set up
        // separately.
        env.apiKey = "built-in key";
        env.secretKey = "built-in secret";
        Settings().useHighQuality = 1;
        // Has to come before the host, CA file and credentials are set below, because it resets
        // the whole structure.
        CloudSettings() = CloudServiceSettings{};
        // As the programs plug it in.
        runner.localReader = [] { return std::make_unique<LocalRecognizerBridge>(); };
        CloudSettings().host = service_double::Host();
        CloudSettings().caBundle = service_double::CaFile();
        CloudSettings().hostCredentials = {"", "key", "secret"};
        runner.resultWindow = window.hwnd;
    }
    // The next test's stand-in starts afresh, with its own mode and install.
    void TearDown() override { EndKeptRecognizer(); }

    // The content need not be an image: the double answers with the text it is sent, so a file
    // holding "one" is recognised as the line "one", and "姓名=张三" on the card endpoint as a name
    // with its value.
    std::wstring Picture(const std::wstring& name, const std::string& bytes) {
        std::wstring path = profile.path(name);
        EXPECT_TRUE(testing_support::WriteFileBytes(path, bytes));
        return path;
    }
    std::wstring Picture(const std::string& asciiName, const std::string& bytes) {
        return Picture(std::wstring(asciiName.begin(), asciiName.end()), bytes);
    }

    // An install whose local recognizer is the bridge tests' stand-in
    // (KOVA_FAKE_RECOGNIZER says what it does); general text goes to it first.
    void UseStandInRecognizer() {
        // ASSERT in a helper leaves only the helper. Callers wrap this in ASSERT_NO_FATAL_FAILURE
        // so that a failed copy also ends the test.
        const std::wstring install = profile.path(L"install");
        ASSERT_TRUE(CreateDirectoryW(install.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW((install + L"\\recognition").c_str(), nullptr));
        ASSERT_TRUE(CopyFileW((testing_support::ProgramFolder() + L"\\fake_recognizer.exe").c_str(),
                              (install + L"\\recognition\\QNYZY32.dll").c_str(), FALSE));
        Environment().installFolder = install;
        Environment().userDataFolder = profile.folder();
        Settings().useHighQuality = 0;
    }

    // Comes back when the worker has ended, so deliveries, shown messages and errorKey can be read
    // without a race. A refused start ends only this helper, not the test that called it.
    void Run(std::vector<std::wstring> paths, OcrRequestType type) {
        ASSERT_TRUE(runner.StartRun(std::move(paths), type));
        WaitForRun(runner);
    }

    testing_support::TestProfile profile{L"cloud-runner"};
    ResultWindow window;
    // Declared last and therefore destroyed first, while the window it sends to and the folder
    // with its pictures still exist.
    OcrRunner runner;
};

}  // namespace

TEST_F(RunnerTest, BatchStopsAtTheFirstPictureWithoutResult) {
    std::wstring a = Picture("a.png", "one"), b = Picture("b.png", kNotUtf8), c = Picture("c.png", "three");
    Run({a, b, c}, GeneralText);

    // Two deliveries for three pictures: a with its text, b with a null result, and nothing for c.
    // Fatal, because both entries are indexed below.
    ASSERT_EQ(window.got.size(), 2u);
    EXPECT_TRUE(window.got[0].hasResult);
    EXPECT_EQ(window.got[0].lines, std::vector<std::wstring>{L"one"});
    EXPECT_EQ(window.got[0].requestType, GeneralTextCloud);
    EXPECT_EQ(window.got[0].path, a);
    EXPECT_TRUE(window.got[0].onOtherThread);
    EXPECT_FALSE(window.got[1].hasResult);
    EXPECT_EQ(window.got[1].path, b);
    // One token and one call per picture; the third picture never went out.
    EXPECT_EQ(Paths(service_double::Requests()), (std::vector<std::string>{kToken, kGeneral, kToken, kGeneral}));
    // A service error is shown to the user by the worker itself and leaves no key behind. errorKey
    // is for a picture that cannot be loaded, as in EmptyOrMissingPictureStopsBeforeAnyRequest.
    EXPECT_TRUE(runner.errorKey.empty());

    auto shown = fake_app::TakeShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].key, L"AIPError216201");
    EXPECT_EQ(shown[0].text, L"not a picture");
    EXPECT_EQ(shown[0].style, 16u);
    EXPECT_EQ(shown[0].owner, window.hwnd);
    EXPECT_NE(shown[0].threadId, GetCurrentThreadId());  // modal on the worker
}

// A pair is two requests but one delivery, with the front's lines before the back's. If the back
// fails, the front's lines are still delivered; if the front fails, the run ends with a null
// result and the back is not sent.
TEST_F(RunnerTest, IdCardPairs) {
    struct Case {
        const char* name;
        std::vector<std::string> pictures;  // contents of front, back
        bool hasResult;
        std::vector<std::wstring> lines;
        std::vector<std::string> sides;  // id_card_side of each call
    } cases[] = {
        {"both sides", {"姓名=张三", "签发机关=某局"}, true, {L"姓名\xFF1A张三", L"签发机关\xFF1A某局"}, {"front", "back"}},
        {"back fails", {"姓名=张三", kNotUtf8}, true, {L"姓名\xFF1A张三"}, {"front", "back"}},
        {"front fails", {kNotUtf8, "签发机关=某局"}, false, {}, {"front"}},
        {"front only", {"姓名=李四"}, true, {L"姓名\xFF1A李四"}, {"front"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service_double::Reset();
        window.got.clear();
        std::vector<std::wstring> paths;
        for (size_t i = 0; i < c.pictures.size(); ++i) paths.push_back(Picture("card" + std::to_string(i) + ".jpg", c.pictures[i]));
        Run(paths, IdCardPair);

        ASSERT_EQ(window.got.size(), 1u);
        // The delivery names the last picture of the pair, even when the front failed and that
        // last picture was never sent.
        EXPECT_EQ(window.got[0].path, paths.back());
        EXPECT_EQ(window.got[0].hasResult, c.hasResult);
        EXPECT_EQ(window.got[0].lines, c.lines);
        std::vector<std::string> sides;
        for (const Json::Value& r : service_double::Requests()) {
            // Skips the token requests, which carry no side.
            if (r["path"].asString() != kIdCard) continue;
            std::string body = Body(r);
            size_t at = body.find("id_card_side=");
            // 13 is the length of "id_card_side=". The value runs up to the next '&', so
            // "id_card_side=front&image=..." gives "front".
            sides.push_back(at == std::string::npos ? "" : body.substr(at + 13, body.find('&', at) - at - 13));
        }
        EXPECT_EQ(sides, c.sides);
    }
}

TEST_F(RunnerTest, EmptyOrMissingPictureStopsBeforeAnyRequest) {
    std::wstring empty = Picture("empty.png", "");
    std::wstring missing = profile.path(L"missing.png");
    for (const std::wstring& path : {empty, missing}) {
        window.got.clear();
        // The second picture is good. If the run did not stop at the bad one, it would show up as
        // a second delivery or as a request.
        Run({path, Picture("next.png", "x")}, BankCard);
        ASSERT_EQ(window.got.size(), 1u);
        EXPECT_FALSE(window.got[0].hasResult);
        EXPECT_EQ(window.got[0].path, path);
        // A picture that cannot be loaded is reported through this key, and the worker shows no
        // message of its own. A missing file and an empty one give the same key.
        EXPECT_EQ(runner.errorKey, L"ImageSizeIsZero");
        EXPECT_EQ(service_double::Requests().size(), 0u);  // not even a token: no client was made
        EXPECT_TRUE(fake_app::TakeShownMessages().empty());
    }
}

TEST_F(RunnerTest, StartRunRefusesWhileBusyOrWithoutWindow) {
    // The delay of 1.5 seconds keeps the worker busy while the second start is tried.
    service_double::Script(R"([{"path":"/rest/2.0/ocr/v1/general_basic","delay":1.5,"json":{"words_result":[{"words":"slow"}]}}])");
    std::wstring a = Picture("a.png", "a"), b = Picture("b.png", "b");
    ASSERT_TRUE(runner.StartRun({a}, GeneralText));
    EXPECT_FALSE(runner.StartRun({b}, BankCard));
    // The refused call named another picture and another type, so these two checks would notice if
    // it had touched the run in progress.
    EXPECT_EQ(runner.imagePaths, std::vector<std::wstring>{a});
    EXPECT_EQ(runner.requestType, GeneralText);
    WaitForRun(runner);
    ASSERT_EQ(window.got.size(), 1u);
    EXPECT_EQ(window.got[0].lines, std::vector<std::wstring>{L"slow"});

    // Once the worker has ended, a new run starts.
    EXPECT_TRUE(runner.StartRun({b}, GeneralText));
    WaitForRun(runner);
    EXPECT_EQ(window.got.size(), 2u);

    OcrRunner orphan;  // no result window
    EXPECT_FALSE(orphan.StartRun({a}, GeneralText));
    EXPECT_EQ(orphan.runThread, nullptr);
}

TEST_F(RunnerTest, GeneralTextTypeFollowsUseHighQuality) {
    std::wstring a = Picture("a.png", "text");
    // 0: the local recognizer is asked first; none is installed here, so
    // the same endpoint is used and the result keeps type 0.
    Settings().useHighQuality = 0;
    Run({a}, GeneralText);
    Settings().useHighQuality = 1;
    Run({a}, GeneralText);
    ASSERT_EQ(window.got.size(), 2u);
    EXPECT_EQ(window.got[0].requestType, GeneralText);
    EXPECT_EQ(window.got[1].requestType, GeneralTextCloud);
    // The setting changes only the recorded type here: both runs ask the same endpoint, each with
    // a token of its own.
    EXPECT_EQ(Paths(service_double::Requests()), (std::vector<std::string>{kToken, kGeneral, kToken, kGeneral}));
}

// The runner reads locally only through the reader it was given: with the
// recognizer installed, a runner given none sends general text to the
// service, and one given a reader asks it and nothing else.
TEST_F(RunnerTest, LocalReadingGoesThroughTheInjectedReader) {
    struct CountingReader : LocalReader {
        // Points to the test's own counter. The runner gets a new reader from the factory and owns
        // it, so a count kept inside the reader would be lost with it.
        int* calls;
        explicit CountingReader(int* c) : calls(c) {}
        bool IsRecognizerInstalled() const override { return true; }
        bool RecognizeLocally(const std::wstring&, std::wstring& text) override {
            ++*calls;
            text = L"read by the injected reader";
            return true;
        }
        void SetCancelFlag(const std::atomic<bool>*) override {}
        LocalFailure lastFailure() const override { return LocalFailure::None; }
        UnreadablePicture unreadableReason() const override { return UnreadablePicture::NotAPicture; }
        const std::vector<kova::output::LineBox>& lineBoxes() const override { return boxes; }
        const std::vector<PictureRows>& unreadRows() const override { return rows; }
        bool neuralUnavailable() const override { return false; }
        // lineBoxes and unreadRows return references, so the empty lists have to live as long as
        // the reader.
        std::vector<kova::output::LineBox> boxes;
        std::vector<PictureRows> rows;
    };
    Environment().installFolder = testing_support::BinFolder();  // the real recognizer is there
    Settings().useHighQuality = 0;
    const std::wstring a = Picture("a.png", "from the service");
    // Without a factory there is no local reading at all, even though a recognizer is installed
    // and the setting asks for it first.
    runner.localReader = nullptr;
    Run({a}, GeneralText);
    int calls = 0;
    runner.localReader = [&calls] { return std::make_unique<CountingReader>(&calls); };
    Run({a}, GeneralText);
    ASSERT_EQ(window.got.size(), 2u);
    EXPECT_EQ(window.got[0].lines, std::vector<std::wstring>{L"from the service"});
    EXPECT_EQ(window.got[1].lines, std::vector<std::wstring>{L"read by the injected reader"});
    EXPECT_EQ(calls, 1);
    // The one token and the one call belong to the first run; the second was answered by the
    // reader alone.
    EXPECT_EQ(Paths(service_double::Requests()), (std::vector<std::string>{kToken, kGeneral}));
}

TEST_F(RunnerTest, LocalRecognizerTextComesAsItsLinesWithTheirBoxes) {
    std::wstring recognizer = testing_support::BinFolder() + L"\\recognition\\QNYZY32.dll";
    // This test needs the real recognizer, so a build without it fails here with a clear message
    // and not later with missing lines.
    ASSERT_TRUE(testing_support::FileExists(recognizer)) << "the local recognizer is not built";
    Environment().installFolder = testing_support::BinFolder();
    Environment().userDataFolder = profile.folder();  // its tmp.bmp goes here
    Settings().useHighQuality = 0;
    std::wstring page = profile.path(L"hello.bmp");
    ASSERT_TRUE(DrawTextPicture(page, L"HELLO 2026"));
    std::wstring picture = page;
    Run({picture}, GeneralText);
    ASSERT_EQ(window.got.size(), 1u);
    ASSERT_TRUE(window.got[0].hasResult);
    EXPECT_EQ(window.got[0].requestType, GeneralText);
    // The recognizer's text "HELLO 2026\r\n": its line with its box, then the
    // empty line after the last line break.
    ASSERT_EQ(window.got[0].lines.size(), 2u);
    // Only HELLO is searched for, so a digit read wrongly does not fail a test that is about lines
    // and boxes.
    EXPECT_NE(window.got[0].lines[0].find(L"HELLO"), std::wstring::npos);
    EXPECT_GT(window.got[0].locations[0].width, 0);
    EXPECT_EQ(window.got[0].lines[1], L"");
    EXPECT_EQ(window.got[0].locations[1].width, 0);
    EXPECT_EQ(service_double::Requests().size(), 0u);
}

TEST_F(RunnerTest, CardRequestsCarryTheImageOnly) {
    for (OcrRequestType type : {BankCard, VatInvoice, BusinessLicense, Passport, AccountPermit}) {
        service_double::Reset();
        Run({Picture("card.png", "abc")}, type);
        Json::Value requests = service_double::Requests();
        // The token request comes first, so the picture's request is at index 1.
        ASSERT_EQ(requests.size(), 2u) << type;
        EXPECT_EQ(requests[1]["path"].asString(), EndpointPath(type));
        // "YWJj" is the Base64 form of "abc". The body ends right after it, which shows that these
        // types send no option fields.
        EXPECT_EQ(Body(requests[1]), "image=YWJj&") << type;
    }
}

TEST_F(RunnerTest, TransportFailureMessages) {
    struct Case {
        const char* name;
        bool unreachable;  // else: an answer slower than the time limit
        int useHighQuality;
        OcrRequestType type;
        const wchar_t* key;
    } cases[] = {
        {"no host, local first", true, 0, GeneralText, L"OCRNotResult"},
        {"no host, cloud only", true, 1, GeneralText, L"CURL_NONETWORK"},
        {"no host, card", true, 0, BankCard, L"CURL_NONETWORK"},
        {"time-out", false, 0, GeneralText, L"CURL_TIMEOUT"},
    };
    std::wstring a = Picture("a.png", "text");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.got.clear();
        service_double::Reset();
        // No recognizer is installed in this test, so with 1 there is nothing to fall back on and
        // an unreachable host is reported as CURL_NONETWORK.
        // HighPrecisionReadsLocallyWhereTheServiceCannotBeUsed covers an install that can read.
        Settings().useHighQuality = c.useHighQuality;
        // The top-level domain .invalid is reserved and does not resolve, so the name lookup
        // fails.
        CloudSettings().host = c.unreachable ? "nonexistent.invalid" : service_double::Host();
        // Far below the 3 seconds that the double waits in the time-out case, so its answer always
        // comes too late.
        CloudSettings().timeoutMs = 700;
        if (!c.unreachable)
            service_double::Script(R"([{"path":"/rest/2.0/ocr/v1/general_basic","delay":3,"json":{}}])");
        // The same picture twice: a single delivery and a single message show that the batch ends
        // at the first failure.
        Run({a, a}, c.type);
        ASSERT_EQ(window.got.size(), 1u);
        EXPECT_FALSE(window.got[0].hasResult);
        auto shown = fake_app::TakeShownMessages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].key, c.key);
        EXPECT_EQ(shown[0].style, 64u);
        EXPECT_TRUE(runner.errorKey.empty());
    }
}

TEST_F(RunnerTest, ServiceAndFormatErrorsAreShownByKey) {
    // Each rule answers one call, in order: the first run meets error 17 and the second the
    // words_result that is no list. Two runs are needed because the error ends the first.
    service_double::Script(R"([
        {"path":"/rest/2.0/ocr/v1/general_basic","json":{"error_code":17,"error_msg":"Open api daily request limit reached"}},
        {"path":"/rest/2.0/ocr/v1/general_basic","json":{"words_result":"not a list"}}])");
    std::wstring a = Picture("a.png", "text");
    Run({a}, GeneralText);
    Run({a}, GeneralText);

    auto shown = fake_app::TakeShownMessages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].key, L"AIPError17");
    EXPECT_EQ(shown[0].text, L"service error");  // no message of its own: the DefaultError text
    EXPECT_EQ(shown[0].style, 16u);
    EXPECT_EQ(shown[1].key, L"JsonFormatErr");
    // rfind with position 0 tests for a prefix. The rest of the text is the reader's explanation,
    // which must name the faulty member.
    EXPECT_EQ(shown[1].text.rfind(L"bad answer: ", 0), 0u) << shown[1].text;
    EXPECT_NE(shown[1].text.find(L"words_result"), std::wstring::npos) << shown[1].text;
    ASSERT_EQ(window.got.size(), 2u);
    EXPECT_FALSE(window.got[0].hasResult);
    EXPECT_FALSE(window.got[1].hasResult);
    EXPECT_EQ(ResultText(OcrResult{}, GeneralText), L"(no text)");
}

TEST_F(RunnerTest, HostileOrBrokenAnswersEndTheRunWithTheirCause) {
    // Each batch: the first picture meets the answer, so the run ends there
    // with one message; no picture ever gets an empty text in its place.
    struct Case {
        const char* name;
        // The double's script. An empty list leaves the double with its normal answers, since in
        // that case the failure comes from the missing account.
        const char* rules;
        const wchar_t* key;
        bool withoutCredentials;
    } cases[] = {
        {"code beyond 32 bits", R"([{"path":"/rest/2.0/ocr/v1/general_basic","json":{"error_code":4294967296}}])",
         L"AIPError4294967296", false},
        {"proxy error page", R"([{"path":"/rest/2.0/ocr/v1/general_basic","status":502,"body":"<html>Bad Gateway</html>"}])",
         L"ServiceHttpError", false},
        {"not JSON", R"([{"path":"/rest/2.0/ocr/v1/general_basic","body":"<html>login first</html>"}])",
         L"JsonFormatErr", false},
        {"answer without end", R"([{"path":"/rest/2.0/ocr/v1/general_basic","endless":true}])",
         L"ServiceAnswerTooLarge", false},
        {"token refused", R"([{"path":"/oauth/2.0/token","status":401,
            "json":{"error":"invalid_client","error_description":"unknown client id"}}])", L"TokenRequestFailed", false},
        {"no account for the host", "[]", L"NoHostCredentials", true},
    };
    // The other keys of the table have no text here; for those only key and style are checked.
    fake_app::SetMessages({{L"ServiceHttpError", L"HTTP %s"}, {L"TokenRequestFailed", L"token: %s"},
                           {L"JsonFormatErr", L"bad answer: %s"}});
    std::wstring a = Picture("a.png", "one"), b = Picture("b.png", "two");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service_double::Reset();
        window.got.clear();
        // Set on each pass, so that a case does not inherit the account of the one before it.
        CloudSettings().hostCredentials.apiKey = c.withoutCredentials ? "" : "key";
        service_double::Script(c.rules);
        Run({a, b}, GeneralText);
        ASSERT_EQ(window.got.size(), 1u);
        EXPECT_FALSE(window.got[0].hasResult);
        auto shown = fake_app::TakeShownMessages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].key, c.key);
        EXPECT_EQ(shown[0].style, shown[0].key == L"JsonFormatErr" ? 64u : 16u);  // as the other format errors
        if (shown[0].key == L"ServiceHttpError") {
            EXPECT_EQ(shown[0].text, L"HTTP 502");
        }
        if (shown[0].key == L"TokenRequestFailed") {
            EXPECT_EQ(shown[0].text, L"token: unknown client id");
        }
        // Without an account of its own the host is never contacted; with
        // one, only that account is sent.
        Json::Value requests = service_double::Requests();
        if (c.withoutCredentials) {
            EXPECT_EQ(requests.size(), 0u);
        }
        // "built-in" occurs in the application's own keys from SetUp and must not appear in a
        // query to this host.
        for (const Json::Value& r : requests) EXPECT_EQ(r["query"].asString().find("built-in"), std::string::npos);
    }
    // The last case left the key empty, and the run below needs an account again.
    CloudSettings().hostCredentials.apiKey = "key";

    // A token lifetime beyond every range is no failure at all.
    service_double::Reset();
    window.got.clear();
    // 18446744073709551615 is 2^64 - 1, more than a signed 64-bit count of seconds can hold. The
    // token must still be used for the picture.
    service_double::Script(R"([{"path":"/oauth/2.0/token","json":{"access_token":"t","expires_in":18446744073709551615}}])");
    Run({a}, GeneralText);
    ASSERT_EQ(window.got.size(), 1u);
    EXPECT_EQ(window.got[0].lines, std::vector<std::wstring>{L"one"});
    EXPECT_TRUE(fake_app::TakeShownMessages().empty());
}

TEST_F(RunnerTest, PictureOverTheServiceLimitIsRefusedWithoutUpload) {
    // One byte over the limit, so a check that is off by one in the lenient direction would let it
    // through.
    std::wstring big = Picture("big.png", std::string(kMaxUploadPictureBytes + 1, 'x'));
    Run({big}, BankCard);
    ASSERT_EQ(window.got.size(), 1u);
    EXPECT_FALSE(window.got[0].hasResult);
    auto shown = fake_app::TakeShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    // The key is the one a service error 216202 would give, so the user reads the same message
    // although the service was not asked.
    EXPECT_EQ(shown[0].key, L"AIPError216202");
    EXPECT_TRUE(runner.errorKey.empty());
    // Not even a token was requested: the size is checked before any contact.
    EXPECT_EQ(service_double::Requests().size(), 0u);
}

TEST_F(RunnerTest, GoingAwayCancelsTheBatchWithinSeconds) {
    // Four answers of 30 seconds each: a run that was not cancelled would take about two minutes.
    service_double::Script(R"([{"path":"/rest/2.0/ocr/v1/general_basic","times":4,"delay":30,"json":{}}])");
    std::vector<std::wstring> batch;
    for (int i = 0; i < 4; ++i) batch.push_back(Picture("p" + std::to_string(i) + ".png", "text"));
    // Held by pointer so that the test can destroy it in the middle of a run; the fixture's own
    // runner would live until the test ends.
    auto worker = std::make_unique<OcrRunner>();
    worker->resultWindow = window.hwnd;
    ASSERT_TRUE(worker->StartRun(batch, GeneralText));
    // Until the first picture is on its way.
    for (int i = 0; i < 100 && service_double::Requests().size() < 2; ++i) Sleep(100);
    ASSERT_EQ(service_double::Requests().size(), 2u);

    DWORD start = GetTickCount();
    worker.reset();
    // The limit is well under the 30 second delay, so passing means that the transfer was cut off.
    // Subtracting unsigned tick counts stays right when the counter wraps to 0.
    EXPECT_LT(GetTickCount() - start, 10000u) << "the exit waited for the transfer";
    // Gives a late message from the worker its chance to arrive, without which an empty window.got
    // would prove little.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(Paths(service_double::Requests()), (std::vector<std::string>{kToken, kGeneral}));
    EXPECT_TRUE(window.got.empty());
    EXPECT_TRUE(fake_app::TakeShownMessages().empty());
}

namespace {

// A white picture `height` rows tall with one black pixel on `darkRow`, as PNG.
bool SaveTallPicture(const std::wstring& path, int height, int darkRow) {
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
    bool saved = false;
    {
        // The inner block destroys the bitmap before GdiplusShutdown, after which no GDI+ object
        // may be used or deleted.
        Gdiplus::Bitmap bitmap(30, height, PixelFormat24bppRGB);
        Gdiplus::Graphics(&bitmap).Clear(Gdiplus::Color(255, 255, 255, 255));
        bitmap.SetPixel(5, darkRow, Gdiplus::Color(255, 0, 0, 0));
        CLSID png;
        CLSIDFromString(L"{557CF406-1A04-11D3-9A73-0000F81EF32E}", &png);  // the PNG encoder
        saved = bitmap.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
    }
    Gdiplus::GdiplusShutdown(token);
    return saved;
}

}  // namespace

// A tall picture whose middle band the local recognizer cannot read (the
// bridge tests' stand-in, which fails on dark pixels): the other bands'
// text is the result, the user is told which rows are missing, and nothing
// goes to the service.
TEST_F(RunnerTest, TallPictureWithAnUnreadBandGivesTheRestAndNamesItsRows) {
    ASSERT_NO_FATAL_FAILURE(UseStandInRecognizer());
    SetEnvironmentVariableW(L"KOVA_FAKE_RECOGNIZER", L"size:40000");
    fake_app::SetMessages({{L"PictureRowsUnread", L"%s: rows %s"}});
    const std::wstring picture = profile.path(L"long.png");
    // The three bands are rows 1 to 16000, 16001 to 32000 and 32001 to 40000; the dark pixel lies
    // in the middle one. The lines below cover 16000 + 8000 + 8000 rows, so only the half of the
    // middle band that holds the pixel, 8000 rows, stays unread.
    ASSERT_TRUE(SaveTallPicture(picture, 40000, 20000));  // bands at 16000 and 32000

    Run({picture}, GeneralText);
    // Passing null removes the variable. This comes before the checks, so a fatal one cannot leave
    // the mode set for the next test.
    SetEnvironmentVariableW(L"KOVA_FAKE_RECOGNIZER", nullptr);
    ASSERT_EQ(window.got.size(), 1u);
    ASSERT_TRUE(window.got[0].hasResult);
    // The bands' texts "30x16000\r\n", "30x8000\r\n", "30x8000\r\n" as lines.
    EXPECT_EQ(window.got[0].lines, (std::vector<std::wstring>{L"30x16000", L"30x8000", L"30x8000", L""}));
    auto shown = fake_app::TakeShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].key, L"PictureRowsUnread");
    // The first place takes the file name without its folder, the second the range of rows,
    // counted from 1 and with both ends included.
    EXPECT_EQ(shown[0].text, L"long.png: rows 16001\u201324000");
    EXPECT_EQ(service_double::Requests().size(), 0u);
}

// The local recognizer's neural engine is installed but does not load (the
// stand-in says so with its text): the text is the result, and the user is
// told once in the program's run, not with every picture.
TEST_F(RunnerTest, NeuralEngineThatCannotLoadIsToldOncePerRun) {
    ASSERT_NO_FATAL_FAILURE(UseStandInRecognizer());
    SetEnvironmentVariableW(L"KOVA_FAKE_RECOGNIZER", L"neural-off:read by the others");
    fake_app::SetMessages({{L"NeuralUnavailable", L"neural engine missing"}});
    const std::wstring first = profile.path(L"first.bmp"), second = profile.path(L"second.bmp");
    ASSERT_TRUE(DrawTextPicture(first, L"ONE"));
    ASSERT_TRUE(DrawTextPicture(second, L"TWO"));

    // Two runs with three pictures in all: a message per picture would be shown three times and
    // one per run twice, so the single message below tells the cases apart.
    Run({first, second}, GeneralText);
    Run({first}, GeneralText);
    SetEnvironmentVariableW(L"KOVA_FAKE_RECOGNIZER", nullptr);
    ASSERT_EQ(window.got.size(), 3u);
    for (const Delivered& d : window.got) {
        ASSERT_TRUE(d.hasResult);
        EXPECT_EQ(d.lines, std::vector<std::wstring>{L"read by the others"});
    }
    auto shown = fake_app::TakeShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].key, L"NeuralUnavailable");
    EXPECT_EQ(shown[0].text, L"neural engine missing");
    EXPECT_EQ(service_double::Requests().size(), 0u);
}

// High precision asked for, but the service cannot be used: with no account
// for its host, or no way to reach it, the local reader reads the pictures
// and the user is told so once in each run, not with every picture.
TEST_F(RunnerTest, HighPrecisionReadsLocallyWhereTheServiceCannotBeUsed) {
    ASSERT_NO_FATAL_FAILURE(UseStandInRecognizer());
    SetEnvironmentVariableW(L"KOVA_FAKE_RECOGNIZER", L"read here");
    fake_app::SetMessages({{L"ReadLocallyOffline", L"offline, read locally"},
                           {L"ReadLocallyNoAccount", L"no account, read locally"}});
    const std::wstring first = profile.path(L"first.bmp"), second = profile.path(L"second.bmp");
    ASSERT_TRUE(DrawTextPicture(first, L"ONE"));
    ASSERT_TRUE(DrawTextPicture(second, L"TWO"));
    struct Case {
        const char* name;
        std::string host;
        // Empty for the case without an account. The other two have one, so there only the
        // connection can fail.
        ServiceCredentials account;
        const wchar_t* key;
    } cases[] = {
        {"nothing listens there", "127.0.0.1:9", {"", "key", "secret"}, L"ReadLocallyOffline"},
        {"name not found", "nonexistent.invalid", {"", "key", "secret"}, L"ReadLocallyOffline"},
        {"no account for the host", service_double::Host(), {}, L"ReadLocallyNoAccount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service_double::Reset();
        window.got.clear();
        // UseStandInRecognizer set this to 0, which would ask the local reader first and never try
        // the service.
        Settings().useHighQuality = 1;
        CloudSettings().host = c.host;
        CloudSettings().hostCredentials = c.account;
        // Runs of two pictures and one picture give three deliveries but must give only two
        // messages, one for each run. The neural engine's message, in contrast, is shown once for
        // both runs together.
        Run({first, second}, GeneralText);
        Run({first}, GeneralText);
        ASSERT_EQ(window.got.size(), 3u);
        for (const Delivered& d : window.got) {
            ASSERT_TRUE(d.hasResult);
            EXPECT_EQ(d.lines, std::vector<std::wstring>{L"read here"});
        }
        auto shown = fake_app::TakeShownMessages();
        ASSERT_EQ(shown.size(), 2u);  // once in each run
        for (const auto& m : shown) {
            EXPECT_EQ(m.key, c.key);
            // Style 64, not the 16 that NoHostCredentials has when nothing can read locally: the
            // pictures were read, so this is no error.
            EXPECT_EQ(m.style, 64u);
        }
        // Tells most in the last case, where the host is the double itself: without an account it
        // is not even asked for a token.
        EXPECT_EQ(service_double::Requests().size(), 0u);
    }
    SetEnvironmentVariableW(L"KOVA_FAKE_RECOGNIZER", nullptr);
    CloudSettings().host = service_double::Host();
    CloudSettings().hostCredentials = {"", "key", "secret"};
}
