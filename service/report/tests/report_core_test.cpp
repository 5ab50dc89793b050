/*
 * Compares the report module with fixed answers: single AES-128 blocks, padded ECB text, the JSON
 * of a report, its Base64 body and the ad id taken from an installer's name. The padded text is
 * also encrypted by the openssl command and both results are compared as hex. Defining
 * KOVA_NO_OPENSSL_COMMAND removes that comparison with its helpers and leaves the length checks.
 * The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "aes128.h"
#include "report_payload.h"

using namespace report;

namespace {

// Needs 32 digits, as the loop takes two from each offset 0, 2, ... 30 without looking for the
// end: "2b7e..." gives b[0] = 0x2b and b[1] = 0x7e.
AesBlock Hex(const char* hex) {
    AesBlock b{};
    for (int i = 0; i < 16; ++i) b[i] = uint8_t(std::strtoul(std::string(hex + 2 * i, 2).c_str(), nullptr, 16));
    return b;
}

#ifndef KOVA_NO_OPENSSL_COMMAND
std::string ToHex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, so that a byte from 0x80 up gives an index of 0 to 15; a negative char shifted
    // right would index before the table.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The same encryption by the openssl command, an implementation of its own.
std::string OpensslEcb(std::string_view key, const std::string& plain) {
    const std::string in = ::testing::TempDir() + "report-plain.bin";
    // The unnamed stream closes at the end of this statement, so the whole text is on disk before
    // the command reads it.
    std::ofstream(in, std::ios::binary) << plain;
    std::string command = "openssl enc -aes-128-ecb -nosalt -K " + ToHex(key) + " -in " + in;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    // Empty doubles as the failure value: a real result has at least one padding block, even for
    // empty text.
    std::string out;
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}
#endif

}  // namespace

TEST(Aes128, PublishedExampleVectors) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    };
    for (const Case& c : cases) EXPECT_EQ(EncryptAesBlock(Hex(c.key), Hex(c.plain)), Hex(c.cipher)) << c.key;
}

TEST(Aes128, EcbWithPaddingAgreesWithOpenssl) {
    const std::string key = "Qv7%Lp!204$WUDAF";
    for (size_t length : {0, 1, 15, 16, 17, 32, 100}) {
        std::string plain;
        for (size_t i = 0; i < length; ++i) plain += char('A' + i * 7 % 26);
        std::string ours = EncryptAesEcbPkcs7(key, plain);
        // Padding adds 1 to 16 bytes, so a full last block gains another: 15 bytes give 16, 16
        // give 32.
        EXPECT_EQ(ours.size(), (length / 16 + 1) * 16) << length;
#ifndef KOVA_NO_OPENSSL_COMMAND
        std::string theirs = OpensslEcb(key, plain);
        ASSERT_FALSE(theirs.empty()) << "the openssl command is needed (scripts/bootstrap installs it)";
        EXPECT_EQ(ToHex(ours), ToHex(theirs)) << length;
#endif
    }
    EXPECT_EQ(EncryptAesEcbPkcs7("short key", "text"), "");
}

TEST(ReportPayload, StyledJsonInKeyOrder) {
    ReportFields f;
    f.typeId = 3;
    f.osBit = 64;
    f.channelCode = "7";
    f.version = "2.0.1";
    f.machineCode = "ab12";
    f.os = "windows10";
    f.adId = "77x";
    // The number 77 comes from "77x" by its leading digits, while the channel code stays a quoted
    // string.
    EXPECT_EQ(ReportJson(f),
              "{\n"
              "\t\"AdId\" : 77,\n"
              "\t\"AppApiId\" : 11,\n"
              "\t\"AppId\" : 21,\n"
              "\t\"ChannelCode\" : \"7\",\n"
              "\t\"MachineCode\" : \"ab12\",\n"
              "\t\"Os\" : \"windows10\",\n"
              "\t\"OsBit\" : 64,\n"
              "\t\"TypeId\" : 3,\n"
              "\t\"Version\" : \"2.0.1\"\n"
              "}\n");
}

TEST(ReportPayload, BodyIsBase64OfTheCipherText) {
    const std::string key = "Qv7%Lp!204$WUDAF";
    std::string json(32, 'x');  // two blocks of text, one of padding
    std::string body = EncodeReportBody(json, key);
    // 32 bytes and 16 of padding make 48, and 48 / 3 * 4 = 64 characters.
    EXPECT_EQ(body.size(), 64u);
    EXPECT_EQ(body.find('='), std::string::npos);  // 48 bytes fill sixteen groups of four
    EXPECT_EQ(EncodeReportBody(json, "0123456789"), "");
}

TEST(ReportPayload, AdIdRules) {
    struct Case {
        const wchar_t* installer;
        const wchar_t* adId;
        int64_t number;
    } cases[] = {
        {L"KovaOCRSetup_1234.exe", L"1234", 1234},
        {L"KovaOCRSetup-77x.exe", L"77x", 77},
        {L"KovaOCRSetup.exe", L"", 0},
        {L"KovaOCRSetup_0.exe", L"", 0},            // not above 0
        {L"KovaOCRSetup_abc.exe", L"", 0},          // no leading digits
        {L"KovaOCRSetup_.exe", L"", 0},
        {L"Kova-OCR_12.exe", L"12", 12},            // "_" wins over an earlier "-"
        {L"C:\\dl\\a_9\\KovaOCRSetup-5.exe", L"5", 5},  // folders do not count
        {L"KovaOCRSetup_3.1.exe", L"3.1", 3},       // only the last extension goes
        {L"KovaOCRSetup_99999999999999999999.exe", L"99999999999999999999", std::numeric_limits<int64_t>::max()},
    };
    for (const Case& c : cases) {
        std::wstring id = AdIdFromInstallerName(c.installer);
        EXPECT_EQ(id, c.adId) << c.installer;
        // Twenty nines exceed the int64_t range, so the number stops at its maximum while the id
        // keeps its digits.
        EXPECT_EQ(AdIdNumber(std::string(id.begin(), id.end())), c.number) << c.installer;
    }
    EXPECT_EQ(AdIdNumber(""), 0);
}
