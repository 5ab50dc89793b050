/*
 * Feeds the update rules with plain values, so no network, installer or certificate is needed. The
 * rules covered read the published version, compare versions, judge a waiting installer, take
 * apart URLs and raw HTTP answers, and match a certificate's subject with the publisher. Most
 * cases are table rows run through one loop, which prints the row's text when an expectation
 * fails.
 */
#include <gtest/gtest.h>

#include "update_rules.h"

using namespace update;

// The text must start with "version=" in lower case once tabs and line feeds are gone, so
// "\tver\nsion=3" reads as "version=3". A leading space is not removed and fails; spaces around
// the number are.
TEST(UpdateRules, VersionFile) {
    struct Case {
        const char* text;
        bool ok;
        const char* version;
    } cases[] = {
        {"version=2.0.1", true, "2.0.1"},
        {"version=2.0.1\n", true, "2.0.1"},
        {"version=2.0.1\r\n", true, "2.0.1"},  // saved with CR LF line ends
        {"version= 2.0.1 \r\n\r\n", true, "2.0.1"},
        {"\tver\nsion=3", true, "3"},  // tabs and line feeds go first
        {"Version=2.0.1", false, ""},
        {" version=2.0.1", false, ""},
        {"", false, ""},
        {"<html>not found</html>", false, ""},
    };
    for (const Case& c : cases) {
        std::string version;
        EXPECT_EQ(ReadVersionFile(c.text, version), c.ok) << c.text;
        // After a failed read the output is not compared, so a caller should rely on the result
        // alone.
        if (c.ok) {
            EXPECT_EQ(version, c.version) << c.text;
        }
    }
}

// Parts compare as numbers, so 2.0.10 is above 2.0.9 although it sorts lower as text. A published
// version that does not parse is not newer, whereas an empty installed version loses to one that
// does.
TEST(UpdateRules, NumericVersionComparison) {
    struct Case {
        const wchar_t* published;
        const wchar_t* installed;
        bool newer;
    } cases[] = {
        {L"2.0.1", L"2.0.0", true},
        {L"2.0.1", L"2.0.1", false},
        {L"2.0.10", L"2.0.9", true},
        {L"2.0.9", L"2.0.10", false},
        {L"10.0", L"9.9", true},
        {L"2.0.1\r", L"2.0.1", false},  // the same version, whatever the line end
        {L" 2.0.1 ", L"2.0.1", false},
        {L"2.1", L"2.1.0.0", false},      // missing parts are 0
        {L"2.1.0.1", L"2.1", true},
        {L"2.0.1", L"", true},            // nothing recorded as installed
        {L"", L"1.0", false},
        {L"2.0.x", L"1.0", false},         // a published version must parse
        {L"1..2", L"1.0", false},
        {L"1.2.3.4.5", L"1.0", false},
        {L"70000.0", L"1.0", false},
        {L"-2.0", L"1.0", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsNewerVersion(c.published, c.installed), c.newer) << c.published;
    // Each 16-bit half is one part: 0x0002000A gives 2 and 10, 0x00030004 gives 3 and 4.
    EXPECT_EQ(FileVersionText(0x0002000A, 0x00030004), L"2.10.3.4");
}

TEST(UpdateRules, WaitingInstallerIsOfferedOnlyWhenTrustedAndNewer) {
    // These facts pass every condition, so a row below that changes one of them shows that this
    // one alone decides.
    WaitingFacts offer;
    offer.flagged = true;
    offer.fileExists = true;
    offer.trusted = true;
    offer.installerVersion = L"2.0.10.0";
    offer.installedVersion = L"2.0.9";
    offer.programVersion = L"2.0.9.0";
    EXPECT_EQ(JudgeWaitingInstaller(offer), WaitingInstaller::Offer);

    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(WaitingFacts&);
        WaitingInstaller expected;
    } cases[] = {
        {"no file", [](WaitingFacts& f) { f.fileExists = false; }, WaitingInstaller::None},
        {"not flagged", [](WaitingFacts& f) { f.flagged = false; }, WaitingInstaller::Discard},
        {"untrusted", [](WaitingFacts& f) { f.trusted = false; }, WaitingInstaller::Discard},
        {"no version record", [](WaitingFacts& f) { f.installerVersion.clear(); }, WaitingInstaller::Discard},
        {"already installed", [](WaitingFacts& f) { f.installedVersion = L"2.0.10"; }, WaitingInstaller::Discard},
        {"installed is newer", [](WaitingFacts& f) { f.installedVersion = L"3.0"; }, WaitingInstaller::Discard},
        {"older than the running program", [](WaitingFacts& f) { f.programVersion = L"2.1.0.0"; },
         WaitingInstaller::Discard},
        {"same as the running program", [](WaitingFacts& f) { f.programVersion = L"2.0.10.0"; },
         WaitingInstaller::Discard},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row, or the changes would add up and hide which one counted.
        WaitingFacts facts = offer;
        c.change(facts);
        EXPECT_EQ(JudgeWaitingInstaller(facts), c.expected) << c.name;
    }
}

TEST(UpdateRules, UrlsAndRawAnswers) {
    std::wstring host, path;
    ASSERT_TRUE(SplitHttpUrl(L"http://update.example.net/windows/newversion.htm", host, path));
    EXPECT_EQ(host, L"update.example.net");
    EXPECT_EQ(path, L"/windows/newversion.htm");
    ASSERT_TRUE(SplitHttpUrl(L"http://127.0.0.1:8080/a", host, path));
    EXPECT_EQ(host, L"127.0.0.1:8080");
    EXPECT_FALSE(SplitHttpUrl(L"https://x/a", host, path));
    EXPECT_FALSE(SplitHttpUrl(L"http:///a", host, path));
    // The path here has 301 characters, the slash included, and is refused for its length.
    EXPECT_FALSE(SplitHttpUrl(L"http://x/" + std::wstring(300, L'a'), host, path));

    // The search begins after the blank line, so the braces in the header are passed over; the
    // text before the object and the surplus closing brace are dropped.
    EXPECT_EQ(BracedBody("HTTP/1.1 200 OK\r\nX: {no}\r\n\r\nab{\"v\":1}}"), "{\"v\":1}");
    EXPECT_EQ(BracedBody("HTTP/1.1 200 OK\r\n\r\nversion=2.0.1"), "");
    EXPECT_EQ(BracedBody("HTTP/1.1 200 OK\r\n\r\n{open"), "");
    EXPECT_EQ(BracedBody("no head {x}"), "");
}

TEST(InstallerPublisher, WholeSubjectMustBeThePublishers) {
    using Subject = std::vector<SubjectAttribute>;
    const Subject plain{{L"CN", L"KovaOCR"}};
    const Subject organised{{L"CN", L"KovaOCR"}, {L"O", L"Kova Ltd"}, {L"C", L"CN"}};
    const Subject other{{L"CN", L"KovaOCR"}, {L"O", L"Someone Else"}};
    // The length is given because a construction from the pointer alone would stop at the NUL and
    // yield the plain name: 7 characters, the NUL and 13 more make 21.
    const Subject nul{{L"CN", std::wstring(L"KovaOCR\0.evil.example", 21)}};
    // Joined as text, this one value would equal the first two attributes of a real subject, so
    // the comparison has to keep attributes apart.
    const Subject comma{{L"CN", L"KovaOCR, O=Kova Ltd"}};
    struct Case {
        const char* what;
        const Subject& subject;
        const wchar_t* publisher;
        bool accepted;
    } cases[] = {
        {"the name alone, as set before", plain, L"KovaOCR", true},
        {"the name alone as a subject", plain, L"CN=KovaOCR", true},
        {"the whole subject", organised, L"CN=KovaOCR, O=Kova Ltd, C=CN", true},
        {"the name of another organisation's certificate", other, L"KovaOCR", false},
        {"another organisation", other, L"CN=KovaOCR, O=Kova Ltd", false},
        {"part of the subject", organised, L"CN=KovaOCR, O=Kova Ltd", false},
        {"the name with an embedded NUL", nul, L"KovaOCR", false},
        {"a value that reads as two attributes", comma, L"CN=KovaOCR, O=Kova Ltd", false},
        {"no publisher set", plain, L"", false},
        {"case differs", plain, L"kovaocr", false},
    };
    for (const Case& c : cases) EXPECT_EQ(SubjectIsPublisher(c.subject, c.publisher), c.accepted) << c.what;
    EXPECT_EQ(SubjectText(organised), L"CN=KovaOCR, O=Kova Ltd, C=CN");
    // A subject with an embedded NUL has no text form; empty stands for that.
    EXPECT_EQ(SubjectText(nul), L"");
}
