// The text-table reader against small table files written for each case, the
// tables of the build, and the texttable tool's output.
#include <windows.h>
#include <gtest/gtest.h>

#include <thread>

#include "compound_file_writer.h"
#include "test_support.h"
#include "text_table.h"
#include "text_table_source.h"

using namespace testing_support;
using namespace std::literals;

namespace {

constexpr uint32_t kMask = KOVA_TEXT_TABLE_MASK;

// Stream bytes as stored: the plain bytes with every whole word before the
// last byte XORed with the mask. Written out here rather than through the
// format library, so a shared mistake cannot hide.
std::string Stored(std::string plain) {
    // The strict comparison leaves the word that holds the last byte plain: 8 bytes change only
    // bytes 0 to 3, 10 bytes change 0 to 7, and 4 bytes or fewer change nothing. Adding 4 to i,
    // rather than taking 4 from the unsigned size, keeps short strings from wrapping it.
    for (size_t i = 0; i + 4 < plain.size(); i += 4)
        for (size_t b = 0; b < 4; ++b) plain[i + b] = char(uint8_t(plain[i + b]) ^ uint8_t(kMask >> (8 * b)));
    return plain;
}

// Low byte first, with no byte order mark or added terminator, because the reader takes the
// stream's bytes as 16-bit units in place. U+4E2D becomes 2D 4E.
std::string Utf16(const std::u16string& text) {
    std::string bytes;
    for (char16_t u : text) {
        bytes.push_back(char(u & 0xFF));
        bytes.push_back(char(u >> 8));
    }
    return bytes;
}

// Returns the path of the new file in the profile. The checks are EXPECT because ASSERT does not
// compile in a function that returns a value.
std::wstring WriteTable(const TestProfile& profile, const wchar_t* name, std::vector<texttable::StreamData> streams) {
    std::string error;
    std::string file = texttable::BuildCompoundFile(streams, error);
    EXPECT_FALSE(file.empty()) << error;
    std::wstring path = profile.path(name);
    EXPECT_TRUE(WriteFileBytes(path, file));
    return path;
}

std::wstring Lookup(const std::wstring& file, const wchar_t* key) { return LookupTableValue(file, L"Text", key); }

}  // namespace

TEST(TextTableReader, UnscramblesOnlyWordsBeforeTheLastByte) {
    TestProfile profile(L"tt-scramble");
    // The lengths lie around word boundaries, so unscrambling one word too many or too few spoils
    // a record. The s suffix keeps the written \0 in the string and in the byte count. Two cases
    // have no NUL at the end, so the end of the stream must also close a record.
    struct Case {
        const wchar_t* file;
        std::u16string plain;  // the whole stream
        const wchar_t* key;
        const wchar_t* value;
    } cases[] = {
        {L"eight.dat", u"k=v\0"s, L"k", L"v"},    // 8 bytes: second word stays plain
        {L"six.dat", u"k=v"s, L"k", L"v"},                           // 6 bytes: bytes 4 and 5 stay plain
        {L"twelve.dat", u"ab=cd\0"s, L"ab", L"cd"},  // 12 bytes: last word stays plain
        {L"ten.dat", u"ab=cd"s, L"ab", L"cd"},
    };
    for (const Case& c : cases) {
        std::wstring path = WriteTable(profile, c.file, {{"Text", Stored(Utf16(c.plain))}});
        EXPECT_EQ(Lookup(path, c.key), c.value) << c.file;
    }
    // A stream of 4 bytes or less is stored as it is.
    std::wstring path = WriteTable(profile, L"short.dat", {{"Text", Utf16(u"=x")}});
    // An empty key is a key like any other: it matches the record with nothing before its equals
    // sign.
    EXPECT_EQ(Lookup(path, L""), L"x");
}

TEST(TextTableReader, RecordRules) {
    TestProfile profile(L"tt-records");
    // NUL ends each record. The overlong value stands before other records, so the lookups behind
    // it also show that the reader goes on at the right place.
    std::string text = Utf16(u"plain\0a=b=c\0dup=first\0dup=second\0long="s +
                             std::u16string(300, u'长') + u"\0中文键=中文值\0\0hidden=x\0"s);
    std::string message = Utf16(u"Title=提示\0dup=message\0"s);
    std::wstring path = WriteTable(profile, L"records.dat", {{"Text", Stored(text)}, {"Message", Stored(message)}});

    // Only the first equals sign splits key from value; later ones belong to the value.
    EXPECT_EQ(Lookup(path, L"a"), L"b=c");
    EXPECT_EQ(Lookup(path, L"dup"), L"first");
    // A value of 300 characters is cut to the limit of 259; the record is not dropped.
    EXPECT_EQ(Lookup(path, L"long"), std::wstring(259, L'长'));
    EXPECT_EQ(Lookup(path, L"中文键"), L"中文值");
    EXPECT_EQ(Lookup(path, L"plain"), L"");   // a record without "=" is skipped
    EXPECT_EQ(Lookup(path, L"hidden"), L"");  // after the empty record that ends the table
    EXPECT_EQ(Lookup(path, L"Dup"), L"");
    EXPECT_EQ(LookupTableValue(path, L"Message", L"dup"), L"message");
    EXPECT_EQ(LookupTableValue(path, L"Message", L"Title"), L"提示");
}

// Each kind of failure ends in the same empty text, so a caller cannot tell a missing key from an
// empty value.
TEST(TextTableReader, MissingPiecesGiveEmptyTexts) {
    TestProfile profile(L"tt-missing");
    std::wstring onlyText = WriteTable(profile, L"text-only.dat", {{"Text", Stored(Utf16(u"k=v"))}});
    std::wstring emptyStream = WriteTable(profile, L"empty.dat", {{"Text", ""}});
    std::wstring notStorage = profile.path(L"plain.dat");
    ASSERT_TRUE(WriteFileBytes(notStorage, "k=v, but not a compound file"));

    EXPECT_EQ(LookupTableValue(profile.path(L"absent.dat"), L"Text", L"k"), L"");
    EXPECT_EQ(LookupTableValue(onlyText, L"Message", L"k"), L"");
    EXPECT_EQ(LookupTableValue(onlyText, L"Text", L"other"), L"");
    EXPECT_EQ(LookupTableValue(emptyStream, L"Text", L"k"), L"");
    EXPECT_EQ(LookupTableValue(notStorage, L"Text", L"k"), L"");
    EXPECT_EQ(LookupTableValue(L"", L"Text", L"k"), L"");
}

TEST(TextTableReader, StreamsFromTheBufferSizeOnAreRefused) {
    TestProfile profile(L"tt-large");
    // Puts one good record at the start and fills up with x. The scrambling comes after the resize
    // because it depends on the final length.
    auto stream = [](size_t bytes) {
        std::string s = Utf16(u"first=ok\0"s);
        s.resize(bytes, 'x');
        return Stored(s);
    };
    // Units take two bytes, so 131070 is the longest whole-unit stream below the limit of 131072.
    // At the limit the whole stream is refused, even though the wanted record lies in its first 18
    // bytes.
    std::wstring fits = WriteTable(profile, L"fits.dat", {{"Text", stream(131070)}});
    std::wstring tooLong = WriteTable(profile, L"long.dat", {{"Text", stream(131072)}});
    EXPECT_EQ(Lookup(fits, L"first"), L"ok");
    EXPECT_EQ(Lookup(tooLong, L"first"), L"");
}

TEST(TextTableReader, TwoThreadsReadTheSameFile) {
    TestProfile profile(L"tt-threads");
    std::wstring path = WriteTable(profile, L"t.dat", {{"Text", Stored(Utf16(u"k=v\0"s))}});
    int good[2] = {};
    // Each thread counts in its own slot and the counts are read after both joins, so the counters
    // need no lock.
    auto reader = [&](int slot) {
        for (int i = 0; i < 100; ++i) good[slot] += Lookup(path, L"k") == L"v";
    };
    std::thread a(reader, 0), b(reader, 1);
    a.join();
    b.join();
    EXPECT_EQ(good[0], 100);
    EXPECT_EQ(good[1], 100);
}

// Every key the program looks up, in both tables of the build.
TEST(BuiltTables, HoldEveryKeyInTheirLanguage) {
    const wchar_t* textKeys[] = {
        L"LicenseTitlePic", L"LicenseTitleBankcard", L"LicenseTitleDriving", L"LicenseTitleVehicle",
        L"LicenseTitleReceipt", L"LicenseTitleBusiness", L"LicenseTitlePassport", L"LicenseTitleBankLicense",
        L"OCRScan", L"AddScreenCut", L"OutFolderName", L"SizeBytes", L"AddPic1", L"AddPicM", L"AddPic2",
        L"LicenseTitleIdcardFront", L"LicenseTitleIdcardBack", L"OCRNone", L"DefaultError", L"Commodity",
        L"InvoiceCode", L"InvoiceNum", L"InvoiceDate", L"SellerName", L"PurchaserName", L"TotalAmount",
        L"AmountInWords", L"DownloadingUpdate", L"ProductName", L"MergedFileName", L"MergedPictureLabel"};
    const wchar_t* messageKeys[] = {
        L"Title", L"CannotBack", L"NoIdcardFront", L"MergeBatchCannotDiff", L"OCRNotResult", L"ImageSizeIsZero",
        L"SavePathNotExist", L"CURL_TIMEOUT", L"CURL_NONETWORK", L"JsonFormatErr", L"ExceptIdcardRS",
        L"ExceptIdcardNoIdcard", L"ExceptIdcardBlurred", L"ExceptIdcardOE", L"ExceptIdcardUnknow",
        L"ScannerIsInvalid", L"NotFoundDSM", L"SelectDSM", L"InitNodeDllFailed", L"UndoOCRText", L"HasUpdate",
        L"Updating", L"UpdateFail", L"NotUpdate", L"NoVersion", L"AIPError17", L"AIPError110", L"AIPError216201",
        L"AIPError282000", L"ReadLocallyNoAccount", L"ReadLocallyOffline", L"DropNotPictures"};
    std::wstring cn = BinFolder() + L"\\language\\cn.dat";
    std::wstring tw = BinFolder() + L"\\language\\tw.dat";
    for (const std::wstring& file : {cn, tw}) {
        for (const wchar_t* key : textKeys) EXPECT_FALSE(LookupTableValue(file, L"Text", key).empty()) << key;
        for (const wchar_t* key : messageKeys) EXPECT_FALSE(LookupTableValue(file, L"Message", key).empty()) << key;
    }
    // A text that differs between simplified and traditional characters shows that the two files
    // are not swapped.
    EXPECT_EQ(LookupTableValue(cn, L"Text", L"LicenseTitleBankcard"), L"银行卡识别");
    EXPECT_EQ(LookupTableValue(tw, L"Text", L"LicenseTitleBankcard"), L"銀行卡識別");
    EXPECT_EQ(LookupTableValue(cn, L"Message", L"JsonFormatErr").find(L"%s") != std::wstring::npos, true);
    // Format arguments of the texts the program fills in.
    EXPECT_EQ(LookupTableValue(cn, L"Text", L"OCRScan").find(L"%d"), LookupTableValue(cn, L"Text", L"OCRScan").find(L"%"));
    std::wstring commodity = LookupTableValue(cn, L"Text", L"Commodity");
    size_t placeholders = 0;
    // Each search starts behind the %s just counted, so no placeholder counts twice.
    for (size_t at = commodity.find(L"%s"); at != std::wstring::npos; at = commodity.find(L"%s", at + 2)) ++placeholders;
    EXPECT_EQ(placeholders, 8u);
}

// The message of "对比" after a merged batch is shown on the result page,
// which has no list: it must not send the user to one.
TEST(BuiltTables, MergedResultMessageSendsNobodyToAListThatIsNotThere) {
    for (const wchar_t* table : {L"\\language\\cn.dat", L"\\language\\tw.dat"}) {
        std::wstring text = LookupTableValue(BinFolder() + table, L"Message", L"MergeBatchCannotDiff");
        // The search below also finds nothing in an empty text, so without this check a missing
        // message would pass.
        EXPECT_FALSE(text.empty()) << table;
        EXPECT_EQ(text.find(L"列表"), std::wstring::npos) << table;
    }
}

TEST(BuiltTables, ProgramLooksUpItsLanguageFile) {
    // The override is one variable for the whole process. It is cleared here to see the default
    // path, and again at the end so that later tests do not read the file set in between.
    SetTextTableFile(L"");
    EXPECT_EQ(TextTableFile(), ProgramFolder() + L"\\language\\cn.dat");  // the test program's own folder
    SetTextTableFile(BinFolder() + L"\\language\\cn.dat");
    EXPECT_EQ(LookupMessage(L"Title"), L"提示");
    EXPECT_EQ(LookupText(L"OCRNone"), L"未识别到文字。");
    EXPECT_EQ(LookupText(L"Title"), L"");  // a Message key is not a Text key
    SetTextTableFile(L"");
}

TEST(TextTableTool, WritesWhatTheReaderReads) {
    TestProfile profile(L"tt-tool");
    std::wstring source = profile.path(L"src.txt");
    // The bytes cover a byte order mark, CRLF line ends, UTF-8 text and a written backslash and n,
    // which must come out as a real line break.
    ASSERT_TRUE(WriteFileBytes(source, "\xEF\xBB\xBF[Text]\r\nk=a=b\r\n\xE4\xB8\xAD=\xE6\x96\x87\\n2\r\n"
                                       "[Message]\r\nTitle=\xE6\x8F\x90\xE7\xA4\xBA\r\n"));
    std::wstring credentials = profile.path(L"credentials.txt");
    ASSERT_TRUE(WriteFileBytes(credentials, "AAI=10001\nAAK=api-key\nASK=secret/key+\n"));
    std::wstring out = profile.path(L"out.dat");
    wchar_t mask[16];
    wsprintfW(mask, L"0x%08X", kMask);
    // The mask must be the one the reader was built with, or the table would come out garbled. The
    // quotes keep a path with spaces in one argument.
    std::wstring command = L"\"" + ProgramFolder() + L"\\texttable.exe\" --mask " + mask + L" --credentials \"" +
                           credentials + L"\" --output \"" + out + L"\" \"" + source + L"\"";
    ASSERT_EQ(RunProcess(command), 0) << "texttable.exe failed";
    EXPECT_EQ(LookupTableValue(out, L"Text", L"k"), L"a=b");
    EXPECT_EQ(LookupTableValue(out, L"Text", L"中"), L"文\n2");
    EXPECT_EQ(LookupTableValue(out, L"Message", L"Title"), L"提示");
    // Credentials come from their own file but are looked up as Text keys. Their values are stored
    // as Base64: the five bytes 10001 give eight characters with one padding sign.
    EXPECT_EQ(LookupTableValue(out, L"Text", L"AAI"), L"MTAwMDE=");
    EXPECT_EQ(LookupTableValue(out, L"Text", L"ASK"), L"c2VjcmV0L2tleSs=");

    // A source the tool refuses leaves no table behind.
    ASSERT_TRUE(WriteFileBytes(source, "[Text]\nk=1\nk=2\n"));
    std::wstring refused = profile.path(L"refused.dat");
    command = L"\"" + ProgramFolder() + L"\\texttable.exe\" --mask 1 --output \"" + refused + L"\" \"" + source + L"\"";
    // The source gives k twice. The reader would take the first of two equal keys, but the tool
    // must end with an error.
    EXPECT_NE(RunProcess(command), 0);
    EXPECT_FALSE(FileExists(refused));
}
